// The development server in-process: content, the API with its signature
// check and fixtures, the request record and the fault options.
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "devserver_test_support.h"

using devtest::DevServerTest;
using devtest::kSigning;
using devtools::DevServer;
using devtools::Fault;
using devtools::Fixtures;
namespace fs = std::filesystem;

namespace {

// Hashes with OpenSSL directly, so the signature test compares BodySignature with a value it did
// not compute itself. The digest comes back as lower-case hex, 40 characters for the 20 bytes of a
// SHA-1.
std::string Sha1Hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  std::string out;
  // Two hex digits and the terminating NUL that snprintf writes; the byte 10 becomes "0a", so the
  // leading zero is kept.
  char buf[3];
  for (unsigned int i = 0; i < length; ++i) {
    snprintf(buf, sizeof buf, "%02x", digest[i]);
    out += buf;
  }
  return out;
}

// The line ends are dropped, and a last line without one still counts. A file that cannot be
// opened gives an empty list, which the callers notice by checking the number of lines.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

// --- content ------------------------------------------------------------------

TEST_F(DevServerTest, ServesEachVersionUnderEveryServerPathIgnoringTheQuery) {
  // The two versions hold different hashes for the same file name, so an answer taken from the
  // wrong version folder fails the body check. The rows also vary the prefix before "vesperhold"
  // and add a query, neither of which may change what is served.
  Start();
  struct Case {
    const char* path;
    const char* body;
  } cases[] = {
      {"/graphics/unityasset/android/1.0.0/files.txt", "lua/64/Main.lua|0123\n"},
      {"/graphics/unityasset/android/2.0.0/files.txt", "lua/64/Main.lua|4567\n"},
      {"/graphics/unityasset/android/1.0.0/files.txt?v=20240705020709", "lua/64/Main.lua|0123\n"},
      {"/ann/vesperhold/graphics/unityasset/android/1.0.0/lua/64/Main.lua?v=1", "print('one')\n"},
      {"/qa/vesperhold/graphics/unityasset/android/2.0.0/files.txt", "lua/64/Main.lua|4567\n"},
  };
  for (const Case& c : cases) {
    auto res = Get(c.path);
    // The result is empty when no answer arrived at all, so it must be checked before anything is
    // read through it; the transport error is printed in that case.
    ASSERT_TRUE(res) << c.path << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200) << c.path;
    EXPECT_EQ(res->body, c.body) << c.path;
  }
  EXPECT_EQ(Get("/graphics/unityasset/android/1.0.0/files.txt")->get_header_value("Content-Type"),
            "text/plain; charset=utf-8");
}

// Files are streamed in pieces: a file of several pieces, one of none, and
// HEAD, which gets the length without a body.
TEST_F(DevServerTest, FilesOfAnySizeArriveWholeAndHeadGetsTheirLength) {
  // This makes 196,625 bytes, which is 3 * 65,536 + 17. The size is odd, so it is no multiple of a
  // power-of-two piece size and a short last piece has to arrive too.
  std::string big(3 * 64 * 1024 + 17, '\0');
  // The bytes depend on their position, so pieces that are lost, repeated or swapped show up in
  // the comparison. Byte 0 is 0, and byte 1 is the low byte of 2654435761 >> 13 = 324027, which is
  // 0xBB.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 2654435761u) >> 13);
  dir.Write("content/1.0.0/big.bin", big);
  dir.Write("content/1.0.0/empty.bin", "");
  Start();
  const std::string prefix = "/graphics/unityasset/android/1.0.0/";
  for (const auto& [name, body] : {std::pair{"big.bin", big}, std::pair{"empty.bin", std::string()}}) {
    auto res = Get(prefix + name);
    ASSERT_TRUE(res) << name;
    EXPECT_EQ(res->status, 200) << name;
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not almost 200 KB of
    // binary data.
    EXPECT_TRUE(res->body == body) << name << ": " << res->body.size() << " bytes, not " << body.size();
    // HEAD must announce the same length that GET delivers, which is "0" for the empty file, while
    // the body stays empty.
    auto head = Client()->Head((prefix + name).c_str());
    ASSERT_TRUE(head) << name;
    EXPECT_EQ(head->status, 200) << name;
    EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(body.size())) << name;
    EXPECT_TRUE(head->body.empty()) << name;
  }
}

TEST_F(DevServerTest, MissingFilesFoldersAndPathsLeavingTheFolderAre404) {
  // The target of the link exists and can be read, so a 404 for link.txt comes from refusing the
  // link and not from a file that is absent.
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "content/1.0.0/link.txt");
  Start();
  // The rows reach for outside.txt, which lies next to the content folder, in raw, escaped and
  // nested forms, and also try folders, a doubled slash, an escaped NUL and paths that belong to
  // no route.
  const char* paths[] = {
      "/graphics/unityasset/android/1.0.0/missing.lua",
      "/graphics/unityasset/android/3.0.0/files.txt",
      "/graphics/unityasset/android/1.0.0/lua",           // a folder
      "/graphics/unityasset/android/",                    // the content folder itself
      "/graphics/unityasset/android/../outside.txt",      // raw ".."
      "/graphics/unityasset/android/%2e%2e/outside.txt",  // escaped ".."
      "/graphics/unityasset/android/1.0.0/../../outside.txt",
      "/ann/vesperhold/graphics/unityasset/android/..%2foutside.txt",
      "/graphics/unityasset/android/1.0.0//files.txt",
      "/graphics/unityasset/android/1.0.0/link.txt",  // a link out of the folder
      "/../vesperhold/graphics/unityasset/android/1.0.0/files.txt",
      "/graphics/unityasset/android/1.0.0/files.txt%00.lua",
      "/somewhere/else",
  };
  for (const char* path : paths) {
    auto res = Get(path);
    // A refusal has to be a proper 404 answer; a closed connection would give an empty result and
    // fail here.
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
    // "not content" is the text of outside.txt, so finding it in an answer would mean that the
    // file leaked out, whatever the status says.
    EXPECT_EQ(res->body.find("not content"), std::string::npos) << path;
  }
}

TEST_F(DevServerTest, WithoutAContentFolderNothingIsServed) {
  auto options = Options();
  // An empty folder name is a valid setting, not a start error: the server comes up, and the
  // content path answers 404.
  options.contentDir.clear();
  Start(options);
  EXPECT_EQ(Get("/graphics/unityasset/android/1.0.0/files.txt")->status, 404);
}

TEST_F(DevServerTest, ContentIsReadWithGetOnly) {
  Start();
  // The post carries a valid signature, so the 405 can only come from the method and not from the
  // signature check.
  auto res = PostSigned("/graphics/unityasset/android/1.0.0/files.txt", "action=login");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 405);
  EXPECT_EQ(res->get_header_value("Allow"), "GET, HEAD");
}

// --- the API ------------------------------------------------------------------

TEST_F(DevServerTest, TheSignatureIsTheSaltedSha1OfTheBodyAsSent) {
  // The body holds "%20" and an empty value. Both sides must hash these exact characters; decoding
  // "a%20b" to "a b" first would give another digest.
  const std::string body = "action=login&name=a%20b&loc=";
  // The order of the hashed text matters: the first two signing values, then the body, then the
  // body salt. The space at the end of that salt is part of the input, so trimming it would break
  // every signature.
  EXPECT_EQ(devtools::BodySignature(kSigning, body), Sha1Hex("1.0.0dv5lt" + body + "dev-body-salt-xyz "));
}

TEST_F(DevServerTest, SignedRequestsAreAnsweredOnEveryServersApiPath) {
  Start();
  // Each server prefix leads to the same handler. The answer names the plain "/vesperhold" address
  // even when the request came in under "/ann" or "/qa", because the fixture replaces only
  // {{server_url}}.
  for (const char* path :
       {"/vesperhold/responder_ios.php", "/ann/vesperhold/responder_ios.php", "/qa/vesperhold/responder_ios.php"}) {
    auto res = PostSigned(path, "action=login&dvId=abc%2Bd");
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->body, "{\"server_data_url\": \"" + server->url() + "/vesperhold\"}") << path;
  }
}

TEST_F(DevServerTest, MissingOrWrongSignaturesAre403) {
  Start();
  const std::string body = "action=login&dvId=abc";
  const std::string good = devtools::BodySignature(kSigning, body);
  // The same digest in upper-case letters must be accepted, so the comparison may not depend on
  // the case of the hex digits.
  std::string upper = good;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  // Each row pairs a signature with the body really sent. A row without a signature sends no
  // header and an empty one sends an empty header; both count as missing. In the "decoded form"
  // row the signature covers "a b" while "a%20b" goes out, so it is bad. A null answer means that
  // the body of the reply is not checked.
  struct Case {
    const char* what;
    std::optional<std::string> tinaph;
    std::string sentBody;
    int status;
    const char* answer;
  } cases[] = {
      {"good", good, body, 200, nullptr},
      {"upper-case hex", upper, body, 200, nullptr},
      {"missing", std::nullopt, body, 403, "missing signature\n"},
      {"empty", std::string(), body, 403, "missing signature\n"},
      {"body changed by one character", good, "action=login&dvId=abd", 403, "bad signature\n"},
      {"signed over the decoded form", devtools::BodySignature(kSigning, "action=login&name=a b"),
       "action=login&name=a%20b", 403, "bad signature\n"},
      {"other salt", devtools::BodySignature({"1.0.0", "other", kSigning.bodyHashSalt}, body), body, 403,
       "bad signature\n"},
  };
  for (const Case& c : cases) {
    auto res = Post("/vesperhold/responder_ios.php", c.sentBody, c.tinaph);
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    if (c.answer) {
      EXPECT_EQ(res->body, c.answer) << c.what;
    }
  }
  // Refused requests are recorded as well, in the order sent, so the indices below are row numbers
  // of the table: 0 is "good", 2 is "missing" and 4 is the changed body. A row inserted before
  // them shifts these indices.
  auto records = server->requests();
  ASSERT_EQ(records.size(), std::size(cases));
  EXPECT_EQ(records[0].signature, "ok");
  EXPECT_EQ(records[2].signature, "missing");
  EXPECT_EQ(records[4].signature, "bad");
}

TEST_F(DevServerTest, AnswersByActionWithTheDefaultForOthers) {
  Start();
  // Sets the answer on the running server. The "login" and "*" fixtures from Options() stay in
  // force beside it, as the other rows show.
  server->SetFixture("spin", {500, "try later"});
  // An action without a fixture of its own gets the "*" text with {{action}} filled in, so
  // "collect_bonus" gives "default for collect_bonus". A form with no action at all does not reach
  // that default: it is answered with 400.
  struct Case {
    const char* body;
    int status;
    std::string answer;
  } cases[] = {
      {"action=login", 200, "{\"server_data_url\": \"" + server->url() + "/vesperhold\"}"},
      {"action=collect_bonus&amount=5", 200, "default for collect_bonus"},
      {"action=spin", 500, "try later"},
      {"dvId=abc", 400, "no action\n"},
  };
  for (const Case& c : cases) {
    auto res = PostSigned("/vesperhold/responder_ios.php", c.body);
    ASSERT_TRUE(res) << c.body;
    EXPECT_EQ(res->status, c.status) << c.body;
    EXPECT_EQ(res->body, c.answer) << c.body;
  }
}

TEST_F(DevServerTest, WithoutADefaultAnUnknownActionIs404) {
  auto options = Options();
  // Replacing the whole set also removes the "*" entry that Options() put there; with it in place
  // the unknown action would get the default answer and not a 404.
  options.fixtures = Fixtures();
  options.fixtures.Set("login", {200, "ok"});
  Start(options);
  auto res = PostSigned("/vesperhold/responder_ios.php", "action=other");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, "no fixture for action 'other'\n");
}

TEST_F(DevServerTest, TheApiTakesPostOnly) {
  Start();
  // The action stands in the query, and still the method decides: a GET is turned away with 405
  // before any fixture is used.
  auto res = Get("/vesperhold/responder_ios.php?action=login");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 405);
  EXPECT_EQ(res->get_header_value("Allow"), "POST");
}

TEST(FixturesTest, AnswersAreTextsOrStatusAndBody) {
  std::string error;
  // Covers the forms an answer can take: a bare text, an object with status and body, and an
  // object with a body only. The bare text gets status 200.
  auto fixtures = Fixtures::Parse(
      R"({"login": "plain text", "spin": {"status": 503, "body": "busy"},
          "info": {"body": {"coins": 5, "name": "x"}}, "*": {"body": "fallback"}})",
      "f.json", &error);
  ASSERT_TRUE(fixtures) << error;
  EXPECT_EQ(fixtures->Find("login")->body, "plain text");
  EXPECT_EQ(fixtures->Find("login")->status, 200);
  EXPECT_EQ(fixtures->Find("spin")->status, 503);
  // A body that is itself a JSON object is turned back into compact text, so the spaces of the
  // source are gone.
  EXPECT_EQ(fixtures->Find("info")->body, R"({"coins":5,"name":"x"})");
  EXPECT_EQ(fixtures->Find("unknown")->body, "fallback");
  // An empty set has no "*" entry to fall back on, so Find returns null; code that looks up an
  // action must check the pointer before using it.
  EXPECT_EQ(Fixtures().Find("login"), nullptr);
}

TEST(FixturesTest, BadFixturesAreOneLineNamingFileAndAction) {
  // The expected texts are beginnings of the message, because the parser's own words follow in the
  // "not valid JSON" rows. The value 1e999 is well-formed but too large for a double, so it is
  // reported as a number overflow before the status range is looked at.
  struct Case {
    const char* json;
    const char* error;
  } cases[] = {
      {"{\"login\": ", "fixtures f.json: not valid JSON ("},
      {R"({"login": {"body": "x", "status": 1e999}})", "fixtures f.json: not valid JSON (number overflow"},
      {"[\"login\"]", "fixtures f.json: must be a JSON object from action to answer"},
      {R"({"login": 5})", "fixtures f.json: action 'login': the answer must be a text or an object with \"body\""},
      {R"({"login": {"status": 200}})",
       "fixtures f.json: action 'login': the answer must be a text or an object with \"body\""},
      {R"({"login": {"body": "x", "status": 99}})",
       "fixtures f.json: action 'login': \"status\" must be an HTTP status (100-599)"},
      {R"({"login": {"body": "x", "delay": 1}})", "fixtures f.json: action 'login': unknown key 'delay'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(Fixtures::Parse(c.json, "f.json", &error)) << c.json;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.json << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  std::string error;
  // A file that cannot be read is reported in the same form, with the path as it was given to
  // Load.
  EXPECT_FALSE(Fixtures::Load("/nonexistent/f.json", &error));
  EXPECT_EQ(error.rfind("fixtures /nonexistent/f.json: cannot read the file", 0), 0u) << error;
}

// --- the record ---------------------------------------------------------------

TEST_F(DevServerTest, RecordsEveryRequestAsOneJsonLine) {
  auto options = Options();
  options.recordFile = (dir.path() / "record.jsonl").string();
  Start(options);
  Get("/graphics/unityasset/android/1.0.0/files.txt?v=20240705020709");
  PostSigned("/ann/vesperhold/responder_ios.php", "action=login&dvId=ab%2Bc&loc=");
  Get("/missing");
  // The server is stopped before the file is read, so that no request is still being served while
  // the lines are counted.
  server->Stop();

  auto lines = ReadLines(options.recordFile);
  ASSERT_EQ(lines.size(), 3u);
  auto records = server->requests();
  ASSERT_EQ(records.size(), 3u);
  // The file and the list in memory must agree line by line: line i is the JSON of record i, in
  // the order of the requests.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], records[i].ToJson());

  auto content = nlohmann::json::parse(lines[0]);
  EXPECT_EQ(content["method"], "GET");
  // The path is recorded without its query, which has a field of its own.
  EXPECT_EQ(content["path"], "/graphics/unityasset/android/1.0.0/files.txt");
  EXPECT_EQ(content["query"], "v=20240705020709");
  EXPECT_EQ(content["status"], 200);
  // A content request has no form, so the "action" key is left out and not written as an empty
  // text.
  EXPECT_FALSE(content.contains("action"));

  auto api = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(api["method"], "POST");
  EXPECT_EQ(api["path"], "/ann/vesperhold/responder_ios.php");
  EXPECT_EQ(api["action"], "login");
  EXPECT_EQ(api["signature"], "ok");
  // The form is stored decoded: "ab%2Bc" becomes "ab+c", and the empty "loc" is kept as an empty
  // value. The order of the keys plays no part in comparing JSON objects.
  EXPECT_EQ(api["form"], nlohmann::json({{"action", "login"}, {"dvId", "ab+c"}, {"loc", ""}}));
  EXPECT_EQ(api["headers"]["Accept-Language"], "en");
  // The signature still belongs to the encoded body, so it cannot be computed again from the
  // decoded form in the record.
  EXPECT_EQ(api["headers"]["Tinaph"], devtools::BodySignature(kSigning, "action=login&dvId=ab%2Bc&loc="));
  EXPECT_EQ(api["headers"]["Content-Type"], "application/x-www-form-urlencoded");
  EXPECT_EQ(api["status"], 200);
  EXPECT_EQ(records[1].FormValue("dvId"), "ab+c");
  // The lookup by "tinaph" must find the header sent as "Tinaph", since header names do not depend
  // on case.
  EXPECT_EQ(records[1].Header("tinaph"), api["headers"]["Tinaph"]);

  EXPECT_EQ(nlohmann::json::parse(lines[2])["status"], 404);
}

TEST_F(DevServerTest, TheRecordIsAppendedToAndNeverHoldsASecret) {
  auto options = Options();
  options.recordFile = (dir.path() / "record.jsonl").string();
  // Only this key is listed as a secret. The salts searched for below are not in the list, so the
  // server has to mask the signing values on its own account.
  options.secrets = {"keychain-key-0123456789abcdef012"};
  // A line from an earlier run; it must still be the first line afterwards, which fails if the
  // server truncates the file when it opens it.
  dir.Write("record.jsonl", "{\"earlier\": true}\n");
  Start(options);
  // One value has a signing salt in the middle of other letters, the other is exactly the listed
  // key. In both cases the whole value is replaced by "***", so the "x" and "y" around the salt
  // vanish too.
  const std::string body = "action=login&note=x" + std::string("dv5lt") + "y&key=keychain-key-0123456789abcdef012";
  PostSigned("/vesperhold/responder_ios.php", body);
  // The salt appears here in a query with its final space escaped as "%20", so masking must also
  // work where the text is URL-encoded.
  Get("/graphics/unityasset/android/1.0.0/files.txt?salt=dev-body-salt-xyz%20");
  server->Stop();

  const std::string text = dir.Read("record.jsonl");
  EXPECT_EQ(text.rfind("{\"earlier\": true}\n", 0), 0u);
  // The body salt is searched for without its final space, so a record that masked only the space
  // would fail as well.
  for (const char* secret : {"dv5lt", "dev-body-salt-xyz", "keychain-key-0123456789abcdef012"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  auto records = server->requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].FormValue("note"), "***");
  EXPECT_EQ(records[0].FormValue("key"), "***");
  EXPECT_EQ(records[1].query, "***");
}

TEST_F(DevServerTest, RequestsAreKeptOnlyWhenAsked) {
  auto options = Options();
  options.keepRequests = false;
  int seen = 0;
  // The callback holds a reference to a local variable, while the server is a member of the
  // fixture and outlives the test body. Stop() therefore has to come before the end of the test.
  options.onRequest = [&](const devtools::RecordedRequest&) { ++seen; };
  Start(options);
  Get("/graphics/unityasset/android/1.0.0/files.txt");
  EXPECT_TRUE(server->requests().empty());
  server->Stop();
  // The count is a plain int without a lock, so it is read only after Stop(). The callback must
  // fire even though keepRequests is off and the list stays empty.
  EXPECT_EQ(seen, 1);
}

// --- faults -------------------------------------------------------------------

TEST_F(DevServerTest, AStatusFaultAnswersWithThatStatusForThePathOrPrefix) {
  auto options = Options();
  // A key without "*" names one exact path, compared without the query, so "?v=1" below still
  // meets the fault. A "*" at the end makes the key a prefix.
  options.faults["/graphics/unityasset/android/1.0.0/files.txt"].status = 503;
  options.faults["/ann/*"].status = 500;
  Start(options);
  auto res = Get("/graphics/unityasset/android/1.0.0/files.txt?v=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(res->body, "fault: status 503\n");
  EXPECT_EQ(PostSigned("/ann/vesperhold/responder_ios.php", "action=login")->status, 500);
  // Other paths are untouched; the longest matching prefix wins.
  EXPECT_EQ(Get("/graphics/unityasset/android/2.0.0/files.txt")->status, 200);
  server->SetFault("/ann/vesperhold/*", Fault{0, false, 502});
  EXPECT_EQ(PostSigned("/ann/vesperhold/responder_ios.php", "action=login")->status, 502);
  server->ClearFaults();
  EXPECT_EQ(PostSigned("/ann/vesperhold/responder_ios.php", "action=login")->status, 200);
  auto records = server->requests();
  EXPECT_EQ(records[0].status, 503);
  EXPECT_EQ(records[1].action, "login");  // the form is recorded even when a fault answers
}

TEST_F(DevServerTest, ADropClosesTheConnectionWithoutAnAnswer) {
  Start();
  // The three values are the delay in seconds, the drop flag and the status, in that order.
  server->SetFault("/graphics/unityasset/android/1.0.0/files.txt", Fault{0, true, 0});
  auto res = Get("/graphics/unityasset/android/1.0.0/files.txt");
  // The result is empty because the connection ended before any status line arrived.
  EXPECT_FALSE(res);
  auto records = server->requests();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].dropped);
  // Nothing was sent, so the recorded status is 0; the "dropped" flag tells such a request from an
  // answered one.
  EXPECT_EQ(records[0].status, 0);
  EXPECT_EQ(nlohmann::json::parse(records[0].ToJson())["dropped"], true);
  // The server goes on serving.
  EXPECT_EQ(Get("/graphics/unityasset/android/2.0.0/files.txt")->status, 200);
}

TEST_F(DevServerTest, ADelayHoldsTheAnswerBack) {
  Start();
  // With no drop and status 0 the fault only delays: after 0.3 s the request is handled as usual
  // and gives 200.
  server->SetFault("/graphics/unityasset/android/1.0.0/files.txt", Fault{0.3, false, 0});
  const auto start = std::chrono::steady_clock::now();
  auto res = Get("/graphics/unityasset/android/1.0.0/files.txt");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The measured time also includes connecting and the TLS handshake, so only a lower bound can be
  // checked.
  EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST_F(DevServerTest, ASlowBodyArrivesWholeAndLate) {
  Start();
  Fault slow;
  slow.bytesPerSecond = 100;  // 21 bytes: about 0.2 s
  server->SetFault("/graphics/unityasset/android/1.0.0/files.txt", slow);
  const auto start = std::chrono::steady_clock::now();
  auto res = Get("/graphics/unityasset/android/1.0.0/files.txt");
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "lua/64/Main.lua|0123\n");
  // The length is announced in full although the body trickles out, so the client knows when it
  // has everything.
  EXPECT_EQ(res->get_header_value("Content-Length"), "21");
  // Sending slowly must not add the type a second time next to the one every content file gets.
  EXPECT_EQ(res->get_header_value_count("Content-Type"), 1u);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=utf-8");
  // At 100 bytes per second the 21 bytes need 0.21 s. The bound of 150 ms leaves room for how the
  // sending is cut into steps, and there is no upper bound that a busy machine could miss.
  EXPECT_GE(waited, std::chrono::milliseconds(150));
}

TEST_F(DevServerTest, StoppingEndsALongDelayAtOnce) {
  Start();
  server->SetFault("/vesperhold/*", Fault{3600, false, 0});
  // The read timeout is 300,000 microseconds, or 0.3 s, so the client leaves while the server
  // still has nearly the whole hour of delay ahead of it.
  auto res = Client(true, 300'000)->Get("/vesperhold/responder_ios.php");
  EXPECT_FALSE(res);  // the client gave up
  const auto start = std::chrono::steady_clock::now();
  server->Stop();
  // Ten seconds is generous for a stop but far below the 3,600 s of the delay, so a Stop() that
  // waited the delay out would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  auto records = server->requests();
  ASSERT_EQ(records.size(), 1u);
  // A request cut short by the stop is recorded with 503; without the fault this GET on the API
  // path would have been a 405.
  EXPECT_EQ(records[0].status, 503);
}

// --- start and stop -----------------------------------------------------------

TEST_F(DevServerTest, ListensOnLoopbackAndMakesItsCertificatesInATemporaryFolder) {
  Start();
  EXPECT_GT(server->port(), 0);
  EXPECT_EQ(server->url(), "https://127.0.0.1:" + std::to_string(server->port()));
  EXPECT_GT(server->channelPort(), 0);
  EXPECT_NE(server->channelPort(), server->port());
  EXPECT_EQ(server->channelUrl(), "wss://127.0.0.1:" + std::to_string(server->channelPort()) + "/acc");
  EXPECT_EQ(server->ReadyLine(), "ready port=" + std::to_string(server->port()) + " url=" + server->url() +
                                     " channel=" + server->channelUrl() + " ca=" + server->caFile());
  // The folder is worked out while the server runs, because it is expected to be gone once Stop()
  // returns.
  const fs::path folder = fs::path(server->caFile()).parent_path();
  EXPECT_TRUE(fs::is_regular_file(server->caFile()));
  server->Stop();
  // A second Stop() must do nothing harmful, since a caller may stop the server by hand before it
  // is destroyed.
  server->Stop();
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DevServerTest, AGivenCertificateFolderIsKept) {
  auto options = Options();
  options.certFolder = (dir.path() / "certs").string();
  Start(options);
  EXPECT_EQ(server->caFile(), (dir.path() / "certs/ca.pem").string());
  // Destroying the server cleans up only a folder it made for itself; one named in the options
  // belongs to the caller and keeps its ca.pem.
  server.reset();
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "certs/ca.pem"));
}

TEST_F(DevServerTest, StartErrorsAreOneLine) {
  // This server holds its port for the whole test, which is what makes the first row fail. Its
  // port is also needed to build the expected text, so it has to start before the table.
  Start();
  struct Case {
    // Each row spoils one setting of otherwise valid options, so the error can only come from that
    // setting.
    std::function<void(devtools::DevServerOptions&)> change;
    std::string error;
  } cases[] = {
      {[&](auto& o) { o.port = server->port(); },
       "cannot listen on 127.0.0.1:" + std::to_string(server->port()) + " (is the port in use?)"},
      {[](auto& o) { o.port = 70000; }, "port 70000 is out of range (0-65535)"},
      {[&](auto& o) { o.contentDir = (dir.path() / "none").string(); },
       "content folder " + (dir.path() / "none").string() + " is not a folder"},
      {[&](auto& o) { o.recordFile = (dir.path() / "none/record.jsonl").string(); },
       "cannot open the record file " + (dir.path() / "none/record.jsonl").string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    auto options = Options();
    c.change(options);
    std::string error;
    // A failed start returns null and puts the reason into the error text; it does not throw.
    EXPECT_FALSE(DevServer::Start(options, &error));
    EXPECT_EQ(error, c.error);
  }
}

// The demo's fixtures: a login answer that points the client back at the
// server it came from.
TEST_F(DevServerTest, TheDemoLoginAnswerNamesThisServer) {
  std::string error;
  auto fixtures = Fixtures::Load(std::string(APPCRADLE_SOURCE_DIR) + "/demo/server/fixtures.json", &error);
  ASSERT_TRUE(fixtures) << error;
  auto options = Options();
  // Replaces the small test set by the demo's own fixtures, so a change to that JSON file is
  // checked here against a running server.
  options.fixtures = *fixtures;
  Start(options);
  auto res = PostSigned("/vesperhold/responder_ios.php", "action=login");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  auto login = nlohmann::json::parse(res->body);
  // The port differs from run to run, so these addresses can match only if the placeholders in the
  // fixture are filled in at the time of the answer.
  EXPECT_EQ(login["server_data_url"], server->url() + "/vesperhold");
  EXPECT_EQ(login["akamai_server_url"], server->url() + "/graphics/");
  EXPECT_EQ(login["particles_url"], server->url() + "/graphics/particles/");
  // The demo answers "spin" with JSON that repeats the name of the action.
  EXPECT_EQ(nlohmann::json::parse(PostSigned("/vesperhold/responder_ios.php", "action=spin")->body)["action"], "spin");
}
