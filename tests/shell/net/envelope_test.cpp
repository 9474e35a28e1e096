// The request envelope: the escaping rule, form splitting, the 20 device
// fields, the server time seed on the manual clock, the one-shot ad switch,
// the request language, the signature and the body as it goes on the wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/device/android_java.h"
#include "engine/device/preferences.h"
#include "engine/scene_object.h"
#include "identity_fixture.h"
#include "shell/net/bridge_project.h"
#include "shell/net/certificate_pinning.h"
#include "shell/net/web_request/web_request_manager.h"

using shell::VHConst;
using shell::WebRequestManager;
using Fields = WebRequestManager::FormFields;

namespace {

// The ad identifier expected for the Android id 9774d56d682e549c, as configured in
// WithoutAndroidIdTheAdFieldsAreEmpty.
constexpr const char* kAdId = "53DC95CF-83F3-A8F9-A4F2-9EAC3F290139";
// 2026-01-01 00:00:00 UTC, where the manual clock starts.
constexpr int64_t kStartSeconds = 1767225600;
// Subtracted from the Unix seconds before multiplying by kM. At the start of the clock the seed is
// 3 * (1767225600 - 1500000000) = 801676800, the number in the expected query string.
constexpr int64_t kOffset = 1500000000;
constexpr int64_t kM = 3;

// Each test gets its own WebRequestManager on a scene object, with the identity fixture's settings
// and manual clock. Requests are only built here, never sent.
class EnvelopeTest : public identitytest::IdentityTest {
 protected:
  EnvelopeTest() { manager = engine::SceneObject::Create("GameManager")->AddComponent<WebRequestManager>(); }

  // A developer build with a fixed client identifier, so the envelope is known.
  void FixedIdentity() {
    // CUSTOM_DVID counts only in a developer build, hence the setting. The apostrophe and the
    // space in the device name must come out escaped in "dname".
    Configure({"build.WITH_SERVERLIST=true", "device.name=Ann's Pixel"});
    VHConst::CUSTOM_DVID = "custom-dvid";
  }
  // The value of one field of a query string.
  static std::string Field(const std::string& query, const std::string& name) {
    // Goes through GetFormData, so the value returned is already unescaped. If a name occurs
    // twice, the first one wins.
    for (const auto& [n, v] : WebRequestManager::GetFormData(query))
      if (n == name) return v;
    // Marks the test as failed but lets it go on with an empty value; in Seed() that makes
    // std::stoll throw.
    ADD_FAILURE() << "no field " << name;
    return {};
  }
  // Each call builds a new query string, so it shows the seed at the current clock time and also
  // uses up a pending ad switch.
  int64_t Seed() { return std::stoll(Field(manager->QueryString(), "seed")); }

  WebRequestManager* manager = nullptr;
};

}  // namespace

// ---- escaping ------------------------------------------------------------

TEST(StringEscapeURL, SpacePlusAndSlash) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Hex digits are lower case and a space becomes %20, not '+'. Text beyond ASCII is escaped byte
  // by byte: "é" is two bytes in UTF-8 and gives two escapes.
  const Case cases[] = {
      {"a b", "a%20b"},
      {"a+b", "a%2bb"},
      {"a/b", "a%2fb"},
      {"1 + 1/2", "1%20%2b%201%2f2"},
      {"", ""},
      {"AZaz09-._~*()", "AZaz09-._~*()"},
      {"x=1&y=2", "x%3d1%26y%3d2"},
      {"100%", "100%25"},
      {"\t\n\x1f\x7f", "%09%0a%1f%7f"},
      {"é✓", "%c3%a9%e2%9c%93"},
      {"<color:red>", "%3ccolor%3ared%3e"},
  };
  for (const auto& c : cases) EXPECT_EQ(WebRequestManager::StringEscapeURL(c.in), c.out) << c.in;
}

TEST(StringEscapeURL, ExactlyTwentyFiveCharactersBesidesTheSpace) {
  const std::string listed = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
  // The size check catches a typing mistake in the list itself before it is compared with the
  // code.
  ASSERT_EQ(listed.size(), 25u);
  std::set<char> escaped;
  // Covers the printable ASCII characters after the space. Those that come back unchanged are
  // skipped; the others must be a percent sign and two lower-case hex digits.
  for (int c = 0x21; c <= 0x7e; ++c) {
    const std::string one(1, static_cast<char>(c));
    const std::string out = WebRequestManager::StringEscapeURL(one);
    if (out == one) continue;
    char expected[4];
    std::snprintf(expected, sizeof expected, "%%%02x", c);
    EXPECT_EQ(out, expected) << one;
    escaped.insert(static_cast<char>(c));
  }
  // Comparing the sets finds both a listed character that is not escaped and an escaped one that
  // is not listed.
  EXPECT_EQ(escaped, std::set<char>(listed.begin(), listed.end()));
  // The remaining bytes are control characters, 0x7f and 0x80 to 0xff, and each must give three
  // characters. The counter is an int, as a char could not hold the whole range.
  for (int b = 0; b <= 0xff; ++b) {
    if (b >= 0x20 && b <= 0x7e) continue;
    EXPECT_EQ(WebRequestManager::StringEscapeURL(std::string(1, static_cast<char>(b))).size(), 3u) << b;
  }
}

// ---- form splitting ------------------------------------------------------

TEST(GetFormData, SplitsAndDecodesInTheFormSense) {
  struct Case {
    const char* body;
    Fields fields;
  };
  // Each piece is split at its first '=', so "a=b=c" has the value "b=c". Values are decoded, with
  // '+' as a space; names are not. Pieces with an empty name are dropped, and repeated names are
  // kept in order.
  const Case cases[] = {
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=x%20y+z", {{"a", "x y z"}}},
      {"a=%2B%2b%2f", {{"a", "++/"}}},
      {"a=&b=", {{"a", ""}, {"b", ""}}},
      {"=skipped&a=1", {{"a", "1"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a=%zz%4", {{"a", "%zz%4"}}},  // no escape: kept as written
      {"a=%c3%a9", {{"a", "é"}}},
      {"a+b=1", {{"a+b", "1"}}},  // names are used as given
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(WebRequestManager::GetFormData(c.body), c.fields) << c.body;
}

TEST(GetFormData, APieceWithoutEqualsFailsTheWholeCall) {
  struct Case {
    const char* body;
    const char* error;
  };
  // Pieces are counted from 1 and an empty one counts too: "a=1&&b=2" has an empty piece 2, and
  // the empty body is a single empty piece. The message gives the position, not the text, so
  // "secret" does not end up in it.
  const Case cases[] = {
      {"action=login&", "GetFormData: piece 2 of the request body has no '=' (name=value expected)"},
      {"action", "GetFormData: piece 1 of the request body has no '=' (name=value expected)"},
      {"a=1&&b=2", "GetFormData: piece 2 of the request body has no '=' (name=value expected)"},
      {"", "GetFormData: piece 1 of the request body has no '=' (name=value expected)"},
      {"a=1&b=2&secret", "GetFormData: piece 3 of the request body has no '=' (name=value expected)"},
  };
  for (const auto& c : cases) {
    try {
      WebRequestManager::GetFormData(c.body);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "no error for " << c.body;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error) << c.body;
    }
  }
}

// ---- the device fields ---------------------------------------------------

TEST_F(EnvelopeTest, QueryStringHasTheTwentyFieldsInOrder) {
  FixedIdentity();
  // Compared as one string because order and escaping matter: this text becomes part of the signed
  // body. Fields without a value are still sent, as in "loc=".
  EXPECT_EQ(manager->QueryString(),
            "dvId=custom-dvid&isHD=1&ver=1.0.0&dhash=9968b62c16d36f29f706a8e3ae4d44b7&model=Pixel%207"
            "&os=Android%20OS%2014%20%2f%20API-34&loc=&mId=&beta=N&adId=53DC95CF-83F3-A8F9-A4F2-9EAC3F290139"
            "&adEnabled=N&oId=&secId=&odinId=&vendorId=&dname=Ann%27s%20Pixel&dModel=Pixel%207&seed=801676800"
            "&cnt_timeouts=0&cnt_requests=0&gcHash=");
  EXPECT_EQ(WebRequestManager::DeviceHash("custom-dvid", "Pixel 7"), "9968b62c16d36f29f706a8e3ae4d44b7");
  EXPECT_EQ(manager->getDeviceModelIdentifier(), "Pixel 7");
}

TEST_F(EnvelopeTest, ClientIdentifierComesFromTheFileUnlessADeveloperOverridesIt) {
  // Taken first, so the queries below have to return this same identifier and not make another
  // one.
  const std::string id = *shell::BridgeProject::AndroidDvID();
  const std::string model = "Pixel 7";
  std::string q = manager->QueryString();
  EXPECT_EQ(Field(q, "dvId"), id);
  EXPECT_EQ(Field(q, "dhash"), WebRequestManager::DeviceHash(id, model));

  VHConst::CUSTOM_DVID = "ignored in a release build";
  EXPECT_EQ(Field(manager->QueryString(), "dvId"), id);

  Configure({"build.WITH_SERVERLIST=true"});
  VHConst::CUSTOM_DVID = "tester 7/b";
  q = manager->QueryString();
  // The field carries the escaped form, while the hash is made from the raw "tester 7/b". Hashing
  // the escaped text would give a different "dhash".
  EXPECT_NE(q.find("dvId=tester%207%2fb&"), std::string::npos) << q;
  EXPECT_EQ(Field(q, "dhash"), WebRequestManager::DeviceHash("tester 7/b", model));  // of the unescaped value
}

TEST_F(EnvelopeTest, AnIdentifierFileThatDoesNotDecipherStopsTheRequest) {
  std::filesystem::create_directories(DataPath());
  // Text that the identifier cipher must reject. It stands in the file before the manager first
  // asks for the identifier.
  const std::string foreign = "bm90IGEgY2lwaGVydGV4dA==";
  // The stream is a temporary, closed at the end of this statement, so the content is on disk
  // before the manager reads it.
  std::ofstream(IdentifierFile()) << foreign;
  try {
    manager->BuildSignedBody("action=login");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot build the request: the client identifier file does not decipher (" + IdentifierFile() + ")");
  }
  // Read back to prove that the failure did not overwrite the file, which would have given the
  // player a new identity.
  std::ifstream in(IdentifierFile());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), foreign);  // the identity is not replaced
  ExpectNoSecretLogged({foreign, identitytest::kKeychainKey});

  // A developer's override still lets a tester through.
  Configure({"build.WITH_SERVERLIST=true"});
  VHConst::CUSTOM_DVID = "tester";
  EXPECT_EQ(Field(manager->QueryString(), "dvId"), "tester");
}

TEST_F(EnvelopeTest, IgnoreAdIdIsOneShot) {
  FixedIdentity();
  // Building a query string has a side effect here: the first one leaves "adId" empty and deletes
  // the key, the second carries the identifier again. Both fields are therefore read from the same
  // string.
  engine::Preferences::SetInt(WebRequestManager::kNewAdId, 1);
  std::string q = manager->QueryString();
  EXPECT_EQ(Field(q, "adId"), "");
  EXPECT_EQ(Field(q, "adEnabled"), "N");
  // Written out as text on purpose, which also fixes the stored name behind kNewAdId.
  EXPECT_FALSE(engine::Preferences::HasKey("shouldIgnoreAdId"));
  q = manager->QueryString();
  EXPECT_EQ(Field(q, "adId"), kAdId);

  // Only the value 1 counts; other values stay.
  engine::Preferences::SetInt(WebRequestManager::kNewAdId, 2);
  EXPECT_EQ(Field(manager->QueryString(), "adId"), kAdId);
  EXPECT_EQ(engine::Preferences::GetInt(WebRequestManager::kNewAdId), 2);
}

TEST_F(EnvelopeTest, WithoutAndroidIdTheAdFieldsAreEmpty) {
  FixedIdentity();
  engine::AndroidBridge::Configure("", "com.tessaro.vesperholdandroid");
  // No Android id gives no tracking data at all, yet the query keeps both fields, with "" and "N"
  // as their values.
  EXPECT_EQ(WebRequestManager::getAdTrackingData(), std::nullopt);
  const std::string q = manager->QueryString();
  EXPECT_EQ(Field(q, "adId"), "");
  EXPECT_EQ(Field(q, "adEnabled"), "N");
  engine::AndroidBridge::Configure("9774d56d682e549c", "com.tessaro.vesperholdandroid");
  EXPECT_EQ(WebRequestManager::getAdTrackingData(),
            (std::map<std::string, std::string>{{"adId", kAdId}, {"adEnabled", "N"}}));
}

// ---- server time seed ----------------------------------------------------

TEST_F(EnvelopeTest, SeedBeforeAnyUpdateFollowsTheDeviceClock) {
  FixedIdentity();
  EXPECT_EQ(manager->serverTimeDelta, 0);
  // With a delta of 0 the seed comes from the device clock alone. One second more on the clock
  // adds kM, which is 3.
  EXPECT_EQ(Seed(), kM * (kStartSeconds - kOffset));
  Step(1.f);
  EXPECT_EQ(Seed(), kM * (kStartSeconds + 1 - kOffset));
}

TEST_F(EnvelopeTest, SeedAfterAnUpdateGrowsByMEachWholeSecond) {
  FixedIdentity();
  struct Case {
    int32_t serverSeed;
    int64_t seed;  // M * (serverSeed / M), truncated toward zero
  };
  // Integer division drops the remainder toward zero: 100 / 3 = 33 gives 99, -7 / 3 = -2 gives -6,
  // and -1 gives 0. The smallest int32 is written as a subtraction because 2147483648 does not fit
  // an int.
  const Case cases[] = {
      {801676800, 801676800},        {100, 99}, {101, 99}, {-7, -6}, {-1, 0}, {2147483647, 2147483646},
      {-2147483647 - 1, -2147483646}};
  for (const auto& c : cases) {
    // Each case starts 0.25 s into a second. Adding 0.7 makes 0.95, the same second; adding 0.1
    // makes 1.05, the next one; a further second makes two steps of kM.
    clock().SetUtcMillis(kStartSeconds * 1000 + 250);
    manager->UpdateServerSeed(c.serverSeed);
    EXPECT_EQ(Seed(), c.seed) << c.serverSeed;
    Step(0.7f);  // 0.95 s: still the same whole second of the clock
    EXPECT_EQ(Seed(), c.seed) << c.serverSeed;
    Step(0.1f);  // into the next second
    EXPECT_EQ(Seed(), c.seed + kM) << c.serverSeed;
    Step(1.f);
    EXPECT_EQ(Seed(), c.seed + 2 * kM) << c.serverSeed;
  }
  // Left over from the last case: offset + server seed / 3 - device seconds = 1500000000 -
  // 715827882 - 1767225600 = -983053482. Added to the clock, it brings the seed back to the
  // server's value.
  EXPECT_EQ(manager->serverTimeDelta, kOffset + (-2147483647 - 1) / kM - (kStartSeconds));
  // OnInit forgets the server's time, so the seed follows the device clock again.
  manager->OnInit();
  EXPECT_EQ(manager->serverTimeDelta, 0);
}

// ---- language --------------------------------------------------------------

TEST_F(EnvelopeTest, LanguageComesFromLocalizationAndIsKept) {
  Configure({"device.system_language=French"});
  // Empty until GetCurLanguge is first called, which stores its result here. A value set from
  // outside is returned as it is.
  EXPECT_EQ(manager->CurLanguage, std::nullopt);
  EXPECT_EQ(manager->GetCurLanguge(), "fr");
  engine::Preferences::SetString(WebRequestManager::kForceEnglish, "1");
  EXPECT_EQ(manager->GetCurLanguge(), "fr");  // computed once
  manager->CurLanguage = "de";
  EXPECT_EQ(manager->GetCurLanguge(), "de");
}

TEST_F(EnvelopeTest, ForceEnglishWinsOverTheGameLanguage) {
  struct Case {
    const char* systemLanguage;
    std::optional<std::string> forceEnglish;
    const char* code;
  };
  // Only the text "1" forces English; "0" and "true" leave the game language in place.
  const Case cases[] = {
      {"Japanese", "1", "en"},
      {"Japanese", "0", "ja"},
      {"Japanese", "true", "ja"},
      {"ChineseSimplified", "1", "en"},
      {"ChineseSimplified", std::nullopt, "zh-Hans"},
  };
  for (const auto& c : cases) {
    Configure({std::string("device.system_language=") + c.systemLanguage});
    // Removes the previous row's value, which the row without a setting would otherwise pick up.
    engine::Preferences::DeleteKey(WebRequestManager::kForceEnglish);
    if (c.forceEnglish) engine::Preferences::SetString(WebRequestManager::kForceEnglish, *c.forceEnglish);
    // A new manager for each row, because one that has already worked out its language would
    // return the old answer.
    WebRequestManager* fresh = engine::SceneObject::Create("Other")->AddComponent<WebRequestManager>();
    EXPECT_EQ(fresh->GetCurLanguge(), c.code) << c.systemLanguage << " " << c.forceEnglish.value_or("(none)");
  }
  // An integer 1 is not the text "1".
  Configure({"device.system_language=Japanese"});
  // Preferences keep the type of a value, so an integer is not read as the text "1" and Japanese
  // stays.
  engine::Preferences::SetInt(WebRequestManager::kForceEnglish, 1);
  WebRequestManager* fresh = engine::SceneObject::Create("Other")->AddComponent<WebRequestManager>();
  EXPECT_EQ(fresh->GetCurLanguge(), "ja");
}

// ---- signature and body --------------------------------------------------

TEST_F(EnvelopeTest, SignatureIsTheSaltedSha1OfTheBody) {
  // The well-known SHA-1 example for "abc" checks the plain hash by itself, so a failure below
  // points to the salting.
  EXPECT_EQ(WebRequestManager::Sha1Signature("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // The hashed text is the app version, a first salt, the body and a second salt, joined without
  // separators. The space at the end belongs to the second salt.
  EXPECT_EQ(WebRequestManager::SaltedPostBodyClearText("action=login"), "1.0.0ts5ltaction=logintest-body-salt-ab ");
  EXPECT_EQ(WebRequestManager::SaltedHashForPostBody("action=login"), "8a15be14a41d230fad49c72c50bcdee578d3bf37");
}

TEST_F(EnvelopeTest, SignatureChangesWithAnySingleCharacter) {
  FixedIdentity();
  const std::string body = manager->BuildSignedBody("action=login&name=Ann").text;
  const std::string signature = WebRequestManager::SaltedHashForPostBody(body);
  std::set<std::string> seen{signature};
  for (size_t i = 0; i < body.size(); ++i) {
    std::string changed = body;
    // Uses 'y' where the body already has an 'x', so the changed text differs from the original at
    // each position.
    changed[i] = changed[i] == 'x' ? 'y' : 'x';
    seen.insert(WebRequestManager::SaltedHashForPostBody(changed));
  }
  // One signature per changed position plus the original; a smaller set would mean that two of the
  // texts share a signature.
  EXPECT_EQ(seen.size(), body.size() + 1);
  // A re-send a second later carries a new seed, and with it a new signature.
  Step(1.f);
  const auto resent = manager->BuildSignedBody("action=login&name=Ann");
  EXPECT_NE(resent.text, body);
  EXPECT_NE(resent.signature, signature);
  // The version is signed too.
  Configure({"build.WITH_SERVERLIST=true", "app.version=1.0.1"});
  // The version stands at the front of the hashed text, so 1.0.1 must not give the signature known
  // for 1.0.0.
  EXPECT_NE(WebRequestManager::SaltedHashForPostBody("action=login"), "8a15be14a41d230fad49c72c50bcdee578d3bf37");
}

TEST_F(EnvelopeTest, SignedBodyGoesOnTheWireAsSigned) {
  FixedIdentity();
  const std::string param = "msg=" + WebRequestManager::StringEscapeURL("1 + 1/2 & more");
  const auto body = manager->BuildSignedBody("action=chat&" + param);
  // The caller's text comes first, then the device fields, then the two fixed ones. QueryString
  // can be called again for the comparison because the manual clock has not moved and the seed is
  // the same.
  EXPECT_EQ(body.text, "action=chat&" + param + "&" + manager->QueryString() + "&noHistoryStack=1&locale=US");
  EXPECT_EQ(body.signature, WebRequestManager::SaltedHashForPostBody(body.text));
  // Two fields from the caller, 21 from the query string and two at the end make 25.
  ASSERT_EQ(body.fields.size(), 2u + 21u + 2u);
  EXPECT_EQ(body.fields[0], (std::pair<std::string, std::string>{"action", "chat"}));
  EXPECT_EQ(body.fields[1], (std::pair<std::string, std::string>{"msg", "1 + 1/2 & more"}));
  // Index 8 is the two caller fields plus "loc", the seventh of the device fields.
  EXPECT_EQ(body.fields[8], (std::pair<std::string, std::string>{"loc", ""}));  // empty values stay fields
  EXPECT_EQ(body.fields.back(), (std::pair<std::string, std::string>{"locale", "US"}));
  // The wire text is the fields escaped again, so it equals the signed text when the caller used
  // StringEscapeURL.
  EXPECT_EQ(body.wire, body.text);

  // A ready-made parameter text in another escaping goes out re-escaped.
  const auto loose = manager->BuildSignedBody("action=chat&msg=a+b");
  // The '+' is decoded to a space and then written as %20 on the wire, while `text` keeps what the
  // caller passed.
  EXPECT_NE(loose.wire.find("&msg=a%20b&"), std::string::npos);
  EXPECT_NE(loose.text.find("&msg=a+b&"), std::string::npos);
}

TEST_F(EnvelopeTest, BadPostStringFailsBeforeAnythingIsSent) {
  FixedIdentity();
  // The trailing '&' leaves an empty piece without '=', and GetFormData's error passes through
  // BuildSignedBody to the caller.
  EXPECT_THROW(manager->BuildSignedBody("action=login&"), std::invalid_argument);
  EXPECT_THROW(manager->BuildSignedBody(""), std::invalid_argument);  // a re-send before any send
}

TEST_F(EnvelopeTest, EverySecretStaysOutOfTheLog) {
  const std::string id = *shell::BridgeProject::AndroidDvID();
  manager->BuildSignedBody("action=login");
  manager->UpdateServerSeed(12345);
  manager->GetCurLanguge();
  // Checked last, so the log already covers creating the identifier, signing, the seed update and
  // the language lookup.
  ExpectNoSecretLogged({id, identitytest::kKeychainKey, "test-body-salt-ab ", "ts5lt", "test-device-hashsalt!"});
}

TEST_F(EnvelopeTest, CertificateCheckCarriesTheConfiguredPin) {
  EXPECT_EQ(WebRequestManager::NewCertificateCheck()->PinnedPublicKey(), "");
  const std::string pin = "sha256//" + std::string(43, 'B') + "=";
  Configure({"tls.pinned_public_key=" + pin});
  auto handler = WebRequestManager::NewCertificateCheck();
  EXPECT_NE(dynamic_cast<shell::AcceptAllCertificatesSignedWithASpecificKeyPublicKey*>(handler.get()), nullptr);
  EXPECT_EQ(handler->PinnedPublicKey(), pin);
}
