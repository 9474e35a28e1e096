// Endpoints and build switches: the developer rule, the server list's fixed
// order, SERVER_URL in release and developer builds, the content address,
// settings errors, and the URLs replaced by the login result.
#include "shell/net/vh_const.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "identity_fixture.h"

using identitytest::kProdUrl;
using shell::VHConst;
using shell::VHServerUrls;

namespace {

// Must match the fixture's default servers.dev_server_url and servers.content_url: tests below
// compare it with DEV_SERVER_URL() directly and, with kAssets added, with SERVER_ASSET_URL().
constexpr const char* kDevHost = "https://127.0.0.1:9";
// Starts with a slash, so it is joined to addresses that have none at the end. Being a
// std::string, it also makes `kDevHost + kAssets` a string join, which two char pointers would not
// allow.
const std::string kAssets = "/graphics/unityasset/android/";

class VHConstTest : public identitytest::IdentityTest {
 protected:
  // Configure starts from the fixture's defaults instead of adding to the last call, so a test
  // that calls it again later must repeat this switch to stay a developer build.
  void Developer() { Configure({"build.WITH_SERVERLIST=true"}); }
};

}  // namespace

// The server list switch decides alone when it holds no "{". With a "{" anywhere in it, it counts
// as an unfilled placeholder and MENU_WITH_SERVER decides instead. Both are compared exactly with
// "true".
TEST_F(VHConstTest, IsDevelopFollowsTheServerListSwitchUnlessItIsUnfilled) {
  struct Case {
    const char* withServerList;
    const char* menuWithServer;
    bool develop;
  };
  // For example, {"x{", "true"} has a brace, so the menu switch is read and gives true; {"{",
  // "TRUE"} takes the same path but fails the exact comparison. {"", "true"} has no brace, so the
  // menu switch is not consulted and the result is false.
  const Case cases[] = {
      {"false", "true", false},
      {"false", "false", false},
      {"true", "false", true},
      {"true", "true", true},
      {"True", "true", false},  // exact, case-sensitive
      {"", "true", false},
      {"{WITH_SERVERLIST}", "true", true},
      {"{WITH_SERVERLIST}", "false", false},
      {"x{", "true", true},
      {"{", "TRUE", false},
  };
  for (const auto& c : cases) {
    Configure({std::string("build.WITH_SERVERLIST=") + c.withServerList,
               std::string("build.MENU_WITH_SERVER=") + c.menuWithServer});
    EXPECT_EQ(VHConst::IS_DEVELOP(), c.develop) << c.withServerList << " / " << c.menuWithServer;
  }
}

// An empty TIMESTAMP is accepted and returned as it is, although a filled one must have ten
// digits, as the bad settings test shows with "17664".
TEST_F(VHConstTest, EmptyBuildSwitchesMeanARelease) {
  Configure({"build.WITH_SERVERLIST=", "build.TIMESTAMP="});
  EXPECT_FALSE(VHConst::IS_DEVELOP());
  EXPECT_EQ(VHConst::TIMESTAMP(), "");
  EXPECT_EQ(VHConst::TIME_OUT, 20);
  EXPECT_STREQ(VHConst::AssetCacheDir, "Cache");
}

TEST_F(VHConstTest, ServerListInFixedInsertionOrder) {
  // The four configured servers come first, then "qa", then "prod". The comparison covers the
  // order as well as the pairs, so a container that sorts or hashes names would not do. "qa" is
  // built on the development host; "prod" has its own address.
  const VHConst::ServerUrls expected = {
      {"ann", std::string(kDevHost) + "/ann/vesperhold"}, {"ben", std::string(kDevHost) + "/ben/vesperhold"},
      {"cai", std::string(kDevHost) + "/cai/vesperhold"}, {"dee", std::string(kDevHost) + "/dee/vesperhold"},
      {"qa", std::string(kDevHost) + "/qa/vesperhold"},   {"prod", kProdUrl},
  };
  EXPECT_EQ(VHConst::SERVER_URLS(), expected);
  EXPECT_EQ(VHConst::FindServerUrl("qa"), std::string(kDevHost) + "/qa/vesperhold");
  // An unknown name gives an empty optional, not an exception, so callers that dereference the
  // result directly must pass a name that is in the list.
  EXPECT_EQ(VHConst::FindServerUrl("nobody"), std::nullopt);
  EXPECT_EQ(VHConst::DEV_SERVER_URL(), kDevHost);
  EXPECT_EQ(VHConst::TIMESTAMP(), "1766400000");

  // Names and folders are settings; the order follows the list.
  Configure({R"(servers.dev_servers=[["zed","z1"],["amy","a2"],["kim","k3"],["bob","b4"]])"});
  // Only the names are collected, to compare the order. "zed" before "amy" would expose
  // alphabetical sorting, and "qa" and "prod" still close the list although the setting does not
  // mention them.
  std::vector<std::string> names;
  for (const auto& [name, url] : VHConst::SERVER_URLS()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"zed", "amy", "kim", "bob", "qa", "prod"}));
  // The address is built from the folder "a2", not from the name "amy"; in the default list the
  // two are equal and could not be told apart.
  EXPECT_EQ(VHConst::FindServerUrl("amy"), std::string(kDevHost) + "/a2/vesperhold");
}

TEST_F(VHConstTest, ServerStartsOnProdWithGraphicsFromProd) {
  EXPECT_EQ(VHConst::SERVER_URL(), kProdUrl);
  EXPECT_EQ(VHConst::RES_URL(), std::string(kProdUrl) + "/graphics/");
}

TEST_F(VHConstTest, ReleaseBuildStaysOnProdWhateverIsAsked) {
  // "qa" is a valid address from the list itself, so it is the build kind and not the address
  // check that keeps the server on "prod".
  VHConst::SetSERVER_URL(*VHConst::FindServerUrl("qa"));
  EXPECT_EQ(VHConst::SERVER_URL(), kProdUrl);
  VHConst::SetSERVER_URL("http://anything");  // not even checked: ignored
  EXPECT_EQ(VHConst::SERVER_URL(), kProdUrl);
  EXPECT_EQ(VHConst::SERVER_ASSET_URL(), kDevHost + kAssets);
}

TEST_F(VHConstTest, DeveloperBuildTakesTheChosenServer) {
  Developer();
  const std::string qa = *VHConst::FindServerUrl("qa");
  VHConst::SetSERVER_URL(qa);
  EXPECT_EQ(VHConst::SERVER_URL(), qa);
  EXPECT_EQ(VHConst::RES_URL(), std::string(kProdUrl) + "/graphics/");  // fixed at first use

  // A plain-http address is refused and leaves the server on "prod".
  EXPECT_THROW(VHConst::SetSERVER_URL("http://127.0.0.1:9/qa/vesperhold"), std::invalid_argument);
  EXPECT_EQ(VHConst::SERVER_URL(), kProdUrl);
}

TEST_F(VHConstTest, AssetUrlIsTheTestServerOnlyInADeveloperBuildOffProd) {
  struct Case {
    bool developer;
    const char* server;
    std::string expected;
  };
  // Both conditions are needed for the test server's assets. A release build ignores the request
  // for "ben" and so stays on "prod", which leads to the content address just as an explicit
  // choice of "prod" does.
  const Case cases[] = {
      {true, "ben", std::string(kDevHost) + "/ben/vesperhold" + kAssets},
      {true, "prod", "https://cdn.test.example" + kAssets},
      {false, "ben", "https://cdn.test.example" + kAssets},
      {false, "prod", "https://cdn.test.example" + kAssets},
  };
  for (const auto& c : cases) {
    // Configuring inside the loop also drops the server chosen by the previous case. It has to
    // come before SetSERVER_URL, because the build switch decides whether that call has any
    // effect.
    Configure({std::string("build.WITH_SERVERLIST=") + (c.developer ? "true" : "false"),
               "servers.content_url=https://cdn.test.example/"});  // a trailing "/" is not doubled
    VHConst::SetSERVER_URL(*VHConst::FindServerUrl(c.server));
    EXPECT_EQ(VHConst::SERVER_ASSET_URL(), c.expected) << c.developer << " " << c.server;
  }
}

// The expected texts are compared whole, so a message that also quoted the rejected value, such as
// the short keychain key, would fail here.
TEST_F(VHConstTest, BadSettingsNameTheKeyNotTheValue) {
  struct Case {
    std::string assignment;
    std::string error;
  };
  const Case cases[] = {
      {"servers.prod_url=http://api.test.example/vesperhold", "setting servers.prod_url must be an https address"},
      {"servers.dev_server_url=ftp://dev.test.example", "setting servers.dev_server_url must be an https address"},
      {"servers.content_url=https://", "setting servers.content_url must be an https address"},
      {"servers.content_url=", "required setting servers.content_url is empty"},
      {"secrets.KEYCHAIN_KEY=short-key-9y", "setting secrets.KEYCHAIN_KEY must be 32 printable ASCII characters"},
      {"secrets.SERVER_SALT=", "required setting secrets.SERVER_SALT is empty"},
      {"secrets.SERVER_TIME_MULTIPLIER=0", "setting secrets.SERVER_TIME_MULTIPLIER must be a positive 32-bit integer"},
      {"secrets.SERVER_TIME_MULTIPLIER=4294967296",
       "setting secrets.SERVER_TIME_MULTIPLIER must be a positive 32-bit integer"},
      {R"(servers.dev_servers=[["ann","ann"],["ben","ben"],["cai","cai"]])",
       "setting servers.dev_servers must list four [name, folder] pairs"},
      {R"(servers.dev_servers=[["ann","a"],["ann","b"],["cai","c"],["dee","d"]])",
       "setting servers.dev_servers names a server twice"},
      {R"(servers.dev_servers=[["ann","a"],["qa","b"],["cai","c"],["dee","d"]])",
       "setting servers.dev_servers must not use the names \"qa\" or \"prod\""},
      {"build.TIMESTAMP=17664", "setting build.TIMESTAMP must be ten decimal digits"},
      {"tls.pinned_public_key=sha256//not-a-pin",
       "setting tls.pinned_public_key must be \"sha256//<base64>\" "
       "entries joined by \";\""},
  };
  // ADD_FAILURE does not leave the function, so one setting that is wrongly accepted does not hide
  // the results of the cases after it.
  for (const auto& c : cases) {
    Configure({c.assignment});
    try {
      VHConst::Load();
      ADD_FAILURE() << "no error for " << c.assignment;
    } catch (const engine::SettingsError& e) {
      EXPECT_EQ(e.what(), c.error) << c.assignment;
    }
  }
  // Every member reports the same error until the settings are fixed.
  Configure({"secrets.KEYCHAIN_KEY=short-key-9y"});
  // Load() is not called here: an accessor checks the settings by itself, and an error in an
  // unrelated secret is enough to stop SERVER_URL().
  EXPECT_THROW(VHConst::SERVER_URL(), engine::SettingsError);
  Configure({});
  EXPECT_EQ(VHConst::SERVER_URL(), kProdUrl);
}

TEST_F(VHConstTest, PinnedKeyListsAreAccepted) {
  // 43 characters and one "=" are 44 base64 characters, which decode to the 32 bytes of a SHA-256
  // digest. The list below holds the same pin twice: repeats are accepted and the text is returned
  // unchanged.
  const std::string pin = "sha256//" + std::string(43, 'A') + "=";
  Configure({"tls.pinned_public_key=" + pin + ";" + pin});
  EXPECT_EQ(VHConst::PINNED_PUBLIC_KEY(), pin + ";" + pin);
  Configure({});
  EXPECT_EQ(VHConst::PINNED_PUBLIC_KEY(), "");
}

TEST_F(VHConstTest, ResetReadsTheSettingsAgainAndForgetsTheOverride) {
  Developer();
  VHConst::CUSTOM_DVID = "override";
  VHConst::SetSERVER_URL(*VHConst::FindServerUrl("ann"));
  // The developer switch is given again so that a release build cannot be the reason why "ann" is
  // gone. The new "prod" address shows up in both SERVER_URL() and RES_URL(), so neither survives
  // from the earlier settings.
  Configure({"build.WITH_SERVERLIST=true", "servers.prod_url=https://other.test.example/vesperhold"});
  EXPECT_EQ(VHConst::CUSTOM_DVID, "");
  EXPECT_EQ(VHConst::SERVER_URL(), "https://other.test.example/vesperhold");
  EXPECT_EQ(VHConst::RES_URL(), "https://other.test.example/vesperhold/graphics/");
}

// ---- VHServerUrls --------------------------------------------------------

using VHServerUrlsTest = VHConstTest;

TEST_F(VHServerUrlsTest, MadeOnFirstUseFromTheChosenServerButProdGraphics) {
  Developer();
  // The server must be chosen before the first call of Instance(), which copies the addresses into
  // the object. Only mainURL follows the choice; graphics and particles are built from RES_URL()'s
  // "prod" base.
  VHConst::SetSERVER_URL(*VHConst::FindServerUrl("cai"));
  VHServerUrls& urls = VHServerUrls::Instance();
  EXPECT_EQ(urls.mainURL, std::string(kDevHost) + "/cai/vesperhold/responder_ios.php");
  EXPECT_EQ(urls.graphicsURL, std::string(kProdUrl) + "/graphics/");
  EXPECT_EQ(urls.particlesURL, std::string(kProdUrl) + "/graphics/particles/");
  // A later change of server does not reach the instance.
  VHConst::SetSERVER_URL(*VHConst::FindServerUrl("prod"));
  EXPECT_EQ(&VHServerUrls::Instance(), &urls);
  EXPECT_EQ(urls.mainURL, std::string(kDevHost) + "/cai/vesperhold/responder_ios.php");
}

TEST_F(VHServerUrlsTest, LoginResultReplacesTheThreeUrls) {
  VHServerUrls& urls = VHServerUrls::Instance();
  // A login without a result is not an error and leaves the URLs as they were made.
  urls.loginReceived(std::nullopt);
  EXPECT_EQ(urls.mainURL, std::string(kProdUrl) + "/responder_ios.php");

  // The keys are deliberately not in the order in which they are read. "/responder_ios.php" is
  // added to server_data_url, while the other two addresses are taken as they stand, and the
  // unknown key is skipped.
  urls.loginReceived(VHServerUrls::Login{{"particles_url", "https://fx.test.example/p/"},
                                         {"server_data_url", "https://data.test.example/vesperhold"},
                                         {"akamai_server_url", "https://img.test.example/g/"},
                                         {"other", "ignored"}});
  EXPECT_EQ(urls.mainURL, "https://data.test.example/vesperhold/responder_ios.php");
  EXPECT_EQ(urls.graphicsURL, "https://img.test.example/g/");
  EXPECT_EQ(urls.particlesURL, "https://fx.test.example/p/");
}

TEST_F(VHServerUrlsTest, MissingKeyFailsAfterTheFieldsBeforeIt) {
  VHServerUrls& urls = VHServerUrls::Instance();
  // A copy, not a reference: it has to keep the value from before the call for the comparison at
  // the end.
  const std::string graphics = urls.graphicsURL;
  try {
    urls.loginReceived(VHServerUrls::Login{{"server_data_url", "https://data.test.example/vesperhold"}});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "login result has no key 'akamai_server_url'");
  }
  // The fields are assigned one after another and nothing is rolled back. server_data_url was read
  // first and is already in place when the missing akamai_server_url throws, so a caller that
  // catches the error holds a mix of new and old URLs.
  EXPECT_EQ(urls.mainURL, "https://data.test.example/vesperhold/responder_ios.php");
  EXPECT_EQ(urls.graphicsURL, graphics);
}

TEST_F(VHServerUrlsTest, PlainHttpAddressesFromTheLoginAreRefused) {
  VHServerUrls& urls = VHServerUrls::Instance();
  try {
    // All three keys are present, so the scheme of the second is the only thing that can fail. The
    // check comes before the assignment, which is why graphicsURL still has its starting value.
    urls.loginReceived(VHServerUrls::Login{{"server_data_url", "https://data.test.example/vesperhold"},
                                           {"akamai_server_url", "http://img.test.example/g/"},
                                           {"particles_url", "https://fx.test.example/p/"}});
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "login result: 'akamai_server_url' is not an https address");
  }
  EXPECT_EQ(urls.graphicsURL, std::string(kProdUrl) + "/graphics/");
}

// The demo package's development values pass the same checks.
TEST_F(VHConstTest, DemoPackageSettingsAreValid) {
  const auto path = std::filesystem::path(APPCRADLE_SOURCE_DIR) / "demo/package/settings.json";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  // The file's settings go straight to the platform and not through the fixture's Configure, so
  // Forget() is called by hand before Load() reads them.
  engine::Platform::Configure(engine::Settings::LoadFile(path.string()), {package.str(), data.str(), ""});
  Forget();
  EXPECT_NO_THROW(VHConst::Load());
  EXPECT_TRUE(VHConst::IS_DEVELOP());
  // Four configured servers plus "qa" and "prod".
  EXPECT_EQ(VHConst::SERVER_URLS().size(), 6u);
}
