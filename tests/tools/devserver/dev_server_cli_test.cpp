// The command line of appcradle-devserver, and the program itself: the ready
// line a script reads, TLS through the CA it names, a clean stop on SIGTERM.
#include "tools/devserver/dev_server_cli.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "devserver_test_support.h"
#include "tools/devserver/greetings.h"

// Handed to posix_spawn so that the program runs with the environment of the test.
extern char** environ;

using devtools::ParseDevServerCommandLine;
namespace fs = std::filesystem;

namespace {

// The body hash salt ends in a space on purpose: ReadsEveryOption expects it back with that space,
// so trimming values while reading the settings would fail there.
const char* const kSettings = R"({
  "app": {"version": "1.0.0"},
  "secrets": {"SERVER_SALT": "dv5lt", "TRANSACTION_BODY_HASH_SALT": "dev-body-salt-xyz ",
              "KEYCHAIN_KEY": "dev-keychain-key-0123456789abcde"},
  "pubnub": {"publish_key": "pub-c-demo", "subscribe_key": "sub-c-demo"}
})";

// The constructor writes the three input files into a temporary folder of each test's own, so a
// test can name them by path or add further files beside them.
class DevServerCliTest : public ::testing::Test {
 protected:
  DevServerCliTest() {
    settings = dir.Write("settings.json", kSettings);
    fixtures = dir.Write("fixtures.json", R"({"login": "hello"})");
    // Written with spaces after colons and commas, so that ReadsEveryOption can tell the compact
    // form it expects from the raw text of the file.
    greetings = dir.Write("greetings.json", R"({"channel": {"response": {"data": {"msg": "hi"}}}, "chat": [1, "a"]})");
  }
  testsupport::TempDir dir;
  std::string settings, fixtures, greetings;
};

}  // namespace

TEST_F(DevServerCliTest, ReadsEveryOption) {
  std::string error;
  // Mixes the two accepted forms, "--port=8443" and "--delay /a=1.5". In the second, the value is
  // itself split at '=' into the path "/a" and 1.5 seconds.
  auto cl = ParseDevServerCommandLine({"--settings",
                                       settings,
                                       "--set",
                                       "app.version=2.0.0",
                                       "--port=8443",
                                       "--content",
                                       "c",
                                       "--graphics",
                                       "g",
                                       "--fixtures",
                                       fixtures,
                                       "--record",
                                       "r.jsonl",
                                       "--certs",
                                       "certs",
                                       "--ready-file",
                                       "ready",
                                       "--delay",
                                       "/a=1.5",
                                       "--drop",
                                       "/b",
                                       "--status",
                                       "/c*=503",
                                       "--slow",
                                       "/d=2048",
                                       "--keep-alive",
                                       "0",
                                       "--quiet",
                                       "--greetings",
                                       greetings,
                                       "--pubsub-hold=0.25"},
                                      &error);
  ASSERT_TRUE(cl) << error;
  const auto& o = cl->options;
  EXPECT_EQ(o.port, 8443);
  EXPECT_EQ(o.contentDir, "c");
  EXPECT_EQ(o.graphicsDir, "g");
  EXPECT_EQ(o.recordFile, "r.jsonl");
  EXPECT_EQ(o.certFolder, "certs");
  EXPECT_EQ(cl->readyFile, "ready");
  EXPECT_TRUE(cl->quiet);
  EXPECT_EQ(o.keepAliveSeconds, 0);
  EXPECT_FALSE(o.keepRequests);
  // The settings file says 1.0.0, so 2.0.0 shows that --set wins over the file.
  EXPECT_EQ(o.signing.version, "2.0.0");
  EXPECT_EQ(o.signing.serverSalt, "dv5lt");
  EXPECT_EQ(o.signing.bodyHashSalt, "dev-body-salt-xyz ");
  ASSERT_NE(o.fixtures.Find("login"), nullptr);
  EXPECT_EQ(o.fixtures.Find("login")->body, "hello");
  EXPECT_EQ(o.faults.at("/a").delaySeconds, 1.5);
  EXPECT_TRUE(o.faults.at("/b").drop);
  // The path is kept as the key exactly as typed, with its '*', so the lookup uses "/c*" too.
  EXPECT_EQ(o.faults.at("/c*").status, 503);
  EXPECT_EQ(o.faults.at("/d").bytesPerSecond, 2048);
  EXPECT_EQ(o.channelGreeting, R"({"response":{"data":{"msg":"hi"}}})");
  EXPECT_EQ(o.chatGreeting, R"([1,"a"])");
  EXPECT_EQ(o.pubsubHoldSeconds, 0.25);
  ASSERT_TRUE(o.pubsub);
  EXPECT_EQ(o.pubsub->subscribeKey, "sub-c-demo");
  EXPECT_EQ(o.pubsub->publishKey, "pub-c-demo");
  // Everything secret in the settings is masked in records, not only the salts.
  for (const char* secret :
       {"dv5lt", "dev-body-salt-xyz ", "dev-keychain-key-0123456789abcde", "pub-c-demo", "sub-c-demo"})
    EXPECT_NE(std::find(o.secrets.begin(), o.secrets.end(), secret), o.secrets.end()) << secret;
}

// Apart from the first two, each case begins with a valid --settings, so the error comes from the
// argument after it and not from missing settings. The whole message is compared, so a change of
// wording in the parser must be made here as well.
TEST_F(DevServerCliTest, BadArgumentsAreOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{}, "--settings FILE is required (the signature check needs the salts)"},
      {{"--settings"}, "--settings needs a value"},
      {{"--settings", settings, "--bogus"}, "unknown option --bogus"},
      {{"--settings", settings, "serve"}, "unexpected argument 'serve'"},
      {{"--settings", settings, "--port", "http"}, "--port takes a port number (0-65535), not 'http'"},
      {{"--settings", settings, "--port", "65536"}, "--port takes a port number (0-65535), not '65536'"},
      {{"--settings", settings, "--delay", "/a"}, "--delay takes PATH=VALUE, not '/a'"},
      {{"--settings", settings, "--delay", "/a=soon"}, "--delay /a: not a number of seconds (0-3600): 'soon'"},
      {{"--settings", settings, "--delay", "a=1"}, "--delay: the path must start with '/' ('a')"},
      {{"--settings", settings, "--status", "/a=42"}, "--status /a: not an HTTP status (100-599): '42'"},
      {{"--settings", settings, "--drop", "a"}, "--drop: the path must start with '/' ('a')"},
      {{"--settings", settings, "--slow", "/a=0"}, "--slow /a: not a number of bytes a second (at least 1): '0'"},
      {{"--settings", settings, "--slow", "/a=fast"}, "--slow /a: not a number of bytes a second (at least 1): 'fast'"},
      {{"--settings", settings, "--keep-alive", "-1"}, "--keep-alive takes whole seconds (0-3600), not '-1'"},
      {{"--settings", settings, "--set", "app.version"}, "--set takes SECTION.KEY=VALUE, not 'app.version'"},
      {{"--settings", settings, "--quiet=yes"}, "--quiet takes no value"},
      {{"--settings", settings, "--set", "secrets.SERVER_SALT="}, "required setting secrets.SERVER_SALT is empty"},
      {{"--settings", settings, "--fixtures", dir.str() + "/none.json"},
       "fixtures " + dir.str() + "/none.json: cannot read the file: No such file or directory"},
      {{"--settings", settings, "--greetings", dir.str() + "/none.json"},
       "greetings " + dir.str() + "/none.json: cannot read the file: No such file or directory"},
      {{"--settings", settings, "--greetings"}, "--greetings needs a value"},
      {{"--settings", settings, "--pubsub-hold", "0"},
       "--pubsub-hold takes seconds (more than 0, at most 3600), not '0'"},
      {{"--settings", settings, "--pubsub-hold", "soon"},
       "--pubsub-hold takes seconds (more than 0, at most 3600), not 'soon'"},
      {{"--settings", settings, "--pubsub-hold", "3601"},
       "--pubsub-hold takes seconds (more than 0, at most 3600), not '3601'"},
      {{"--settings", settings, "--set", "pubnub.subscribe_key="}, "required setting pubnub.subscribe_key is empty"},
  };
  // The expected error is also the failure message, which tells the cases apart when one is
  // accepted by mistake.
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseDevServerCommandLine(c.args, &error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // For an unreadable settings file the exact wording is left open: the error must name the path
  // and stay on one line.
  std::string error;
  EXPECT_FALSE(ParseDevServerCommandLine({"--settings", dir.str() + "/none.json"}, &error));
  EXPECT_NE(error.find(dir.str() + "/none.json"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST_F(DevServerCliTest, PubSubNeedsThePubnubSection) {
  std::string error;
  dir.Write("plain.json", R"({"app": {"version": "1.0.0"},
    "secrets": {"SERVER_SALT": "s", "TRANSACTION_BODY_HASH_SALT": "t"}})");
  auto plain = ParseDevServerCommandLine({"--settings", dir.str() + "/plain.json"}, &error);
  ASSERT_TRUE(plain) << error;
  // Without a "pubnub" section the settings are still valid and pubsub is simply left unset. The
  // hold time keeps its default of 20 seconds all the same.
  EXPECT_FALSE(plain->options.pubsub);
  EXPECT_EQ(plain->options.pubsubHoldSeconds, 20);
  EXPECT_TRUE(plain->options.channelGreeting.empty());
  EXPECT_TRUE(plain->options.chatGreeting.empty());

  dir.Write("nokey.json", R"({"app": {"version": "1.0.0"},
    "secrets": {"SERVER_SALT": "s", "TRANSACTION_BODY_HASH_SALT": "t"}, "pubnub": {"publish_key": "p"}})");
  // Once the section is there the subscribe key is required, even if the publish key is given.
  EXPECT_FALSE(ParseDevServerCommandLine({"--settings", dir.str() + "/nokey.json"}, &error));
  EXPECT_EQ(error, "missing required setting pubnub.subscribe_key");

  // plain.json has no "pubnub" section, so the --set alone is enough to turn pubsub on. The
  // publish key is optional and comes out empty.
  auto noPublisher = ParseDevServerCommandLine(
      {"--settings", dir.str() + "/plain.json", "--set", "pubnub.subscribe_key=sub-c-x"}, &error);
  ASSERT_TRUE(noPublisher) << error;
  ASSERT_TRUE(noPublisher->options.pubsub);
  EXPECT_EQ(noPublisher->options.pubsub->publishKey, "");
}

// A text for the channel is taken as it is, without quotes, while a text for the chat becomes a
// quoted JSON string. Other values turn into compact JSON in both, so 5 gives "5" twice. The case
// with "z" before "a" also requires the key order of the file to be kept, which a plain
// nlohmann::json object would sort.
TEST(GreetingsTest, TextsStayTextsAndOtherValuesBecomeCompactJson) {
  struct Case {
    const char* json;
    const char* channel;
    const char* chat;
  } cases[] = {
      {R"({"channel": "plain text", "chat": "text too"})", "plain text", R"("text too")"},
      {R"({"channel": {"response": {"data": {"msg": "m"}}}})", R"({"response":{"data":{"msg":"m"}}})", ""},
      {R"({"chat": {"z": 1, "a": [true, null]}})", "", R"({"z":1,"a":[true,null]})"},
      {R"({"channel": 5, "chat": 5})", "5", "5"},
      {"{}", "", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    auto greetings = devtools::ParseGreetings(c.json, "g.json", &error);
    ASSERT_TRUE(greetings) << c.json << ": " << error;
    EXPECT_EQ(greetings->channel, c.channel) << c.json;
    EXPECT_EQ(greetings->chat, c.chat) << c.json;
  }
}

// Includes a key with a line break in it, which must be shown as a space ('a b') to keep the error
// on one line, and 1e999, which is well-formed JSON but too large for a double.
TEST(GreetingsTest, BadGreetingsAreOneLineNamingTheFile) {
  struct Case {
    const char* json;
    const char* error;  // the start of it
  } cases[] = {
      {R"({"chat": )", "greetings g.json: not valid JSON (parse error at line 1, column 10: syntax error"},
      {R"(["hi"])", "greetings g.json: must be a JSON object with \"channel\" and/or \"chat\""},
      {R"({"chat": 1, "lobby": 2})", "greetings g.json: unknown key 'lobby' (only \"channel\" and \"chat\")"},
      {"{\"a\\nb\": 1}", "greetings g.json: unknown key 'a b'"},
      {R"({"chat": 1e999})", "greetings g.json: not valid JSON (number overflow"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(devtools::ParseGreetings(c.json, "g.json", &error)) << c.json;
    // rfind with position 0 matches at the start only, so this is a "starts with" check. The rest
    // of the parser's message, which comes from the JSON library, is left open.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.json << " -> " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The demo's greetings: a pushed frame the channel client reads, and a chat payload.
TEST(GreetingsTest, TheDemoGreetingsLoad) {
  std::string error;
  auto greetings = devtools::LoadGreetings(std::string(APPCRADLE_SOURCE_DIR) + "/demo/server/greetings.json", &error);
  ASSERT_TRUE(greetings) << error;
  // parse throws on invalid JSON, which fails the test. The chat greeting may be any JSON value,
  // so it is only checked for being accepted.
  auto frame = nlohmann::json::parse(greetings->channel);
  EXPECT_TRUE(frame["response"]["data"]["msg"].is_string()) << greetings->channel;
  EXPECT_TRUE(nlohmann::json::accept(greetings->chat)) << greetings->chat;
}

TEST_F(DevServerCliTest, HelpNeedsNoSettings) {
  std::string error;
  // The same command line without --help would be refused, as --settings is required otherwise.
  auto cl = ParseDevServerCommandLine({"--help"}, &error);
  ASSERT_TRUE(cl) << error;
  EXPECT_TRUE(cl->help);
  for (const char* option : {"--fixtures FILE", "--greetings FILE", "--pubsub-hold SECONDS", "channel=WSS_URL"})
    EXPECT_NE(std::string(devtools::DevServerUsage()).find(option), std::string::npos) << option;
}

// The program: prints the ready line, writes the ready file, serves over TLS
// with the CA it names, and stops cleanly on SIGTERM, removing what it made.
TEST_F(DevServerCliTest, TheProgramServesUntilSigterm) {
  // The program is given the folder "content", and this file is fetched below as
  // /graphics/unityasset/android/1.0.0/files.txt, so the part from the version on is the path
  // within the folder.
  dir.Write("content/1.0.0/files.txt", "a.lua|0123\n");
  const std::string ready = dir.str() + "/ready";
  // Port 0 lets the system choose a free port, so parallel runs do not collide. The real number is
  // read from the ready line.
  std::vector<std::string> args = {APPCRADLE_DEVSERVER_BIN, "--settings",   settings, "--port", "0", "--content",
                                   dir.str() + "/content",  "--ready-file", ready,    "--quiet"};
  // The pointers lead into the strings of `args`, so that vector must not change or go away before
  // the spawn. posix_spawn needs the closing null pointer to find the end.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // In the child, stdout becomes the write end of the pipe, and the read end, which belongs to the
  // test, is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end. Otherwise read would see no end of file when the
  // program dies early, and the loop would run until its deadline.
  close(out[1]);

  // The first line on stdout, read as it comes (bounded).
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    // Each poll waits at most a second, so the loop gets back to its deadline check even if the
    // program prints nothing.
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 1000) <= 0) continue;
    char buf[512];
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    // A read may bring part of the line or more than it, so the pieces are gathered until a line
    // break shows up and the rest is cut off below.
    line.append(buf, static_cast<size_t>(n));
  }
  close(out[0]);
  ASSERT_NE(line.find('\n'), std::string::npos) << "no ready line: " << line;
  line.resize(line.find('\n'));
  ASSERT_EQ(line.rfind("ready port=", 0), 0u) << line;
  // "ready port=" is 11 characters long, and stoi stops at the space after the digits: "ready
  // port=8443 url=..." gives 8443.
  const int port = std::stoi(line.substr(11));
  // Takes everything after " ca=" to the end of the line, so the CA path has to stay the last
  // field. A path with spaces in it is read whole that way.
  const std::string ca = line.substr(line.find(" ca=") + 4);
  EXPECT_NE(line.find(" url=https://127.0.0.1:" + std::to_string(port) + " channel=wss://127.0.0.1:"),
            std::string::npos)
      << line;
  // A script may read either the line or the file, so both must hold the same text.
  EXPECT_EQ(dir.Read("ready"), line + "\n");

  httplib::SSLClient client("127.0.0.1", port);
  // With verification on and this CA file set, the requests below succeed only if the certificate
  // chains to the CA that the ready line named.
  client.set_ca_cert_path(ca.c_str());
  client.enable_server_certificate_verification(true);
  client.set_read_timeout(10, 0);
  auto res = client.Get("/graphics/unityasset/android/1.0.0/files.txt?v=1");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, "a.lua|0123\n");
  auto pushed = client.Post("/admin/channel/push", "hello", "text/plain");
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->body, "pushed to 0\n");

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  // Waiting for the process both collects its status and makes sure it has ended before the files
  // are checked.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WIFEXITED is false for a process killed by the signal, so this requires the program to handle
  // SIGTERM and return 0 itself.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(ready));
  // No --certs folder was given, so the folder holding the CA was the program's own and must be
  // gone too.
  EXPECT_FALSE(fs::exists(fs::path(ca).parent_path()));
}
