// Settings: typed reads, overrides typed like the value they replace,
// required keys, malformed files and the masked dump.
#include "engine/device/settings.h"

#include <gtest/gtest.h>

#include "support/test_player.h"

using engine::Settings;
using engine::SettingsError;

namespace {

// Checks Settings, a two-level table of section.key values read from JSON, mainly against this one
// sample. Sample parses the text afresh for each use, so overrides made in one test cannot reach
// another. Getters, required reads, overrides and loading report trouble by throwing
// SettingsError, and ErrorOf turns that into text that is compared word for word. The values are
// chosen for their kinds: WITH_SERVERLIST is the text "false" while DEBUG_MENU is a real boolean,
// and empty_url and UNSET are present but empty.
const char* kSettings = R"({
  "app": { "version": "1.0.0", "package_name": "com.example.game" },
  "build": { "WITH_SERVERLIST": "false", "DEBUG_MENU": true },
  "servers": { "prod_url": "https://api.example.test/game",
               "dev_servers": [["ann", "a1"], ["ben", "b2"]],
               "empty_url": "" },
  "secrets": { "KEYCHAIN_KEY": "k-secret-0123456789abcdef0123456", "SERVER_TIME_OFFSET": 1500000000,
               "SERVER_TIME_MULTIPLIER": 3, "UNSET": "" },
  "pubnub": { "origin": "ps.example.test", "publish_key": "pub-secret-777" },
  "device": { "screen": [1920, 1080], "dpi": 420.5, "tags": ["a", "b"] }
})";

// The second argument is the origin, the name that parse errors put in front of their message.
Settings Sample() { return Settings::Parse(kSettings, "sample.json"); }

// A call that does not throw gives "(no error)", which then shows up as a mismatch in the
// comparison. Exceptions of other types are not caught here, so they fail the test.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const SettingsError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(SettingsTest, TypedGettersReadEachKind) {
  const Settings s = Sample();
  EXPECT_EQ(s.GetString("app.version"), "1.0.0");
  EXPECT_EQ(s.GetInt64("secrets.SERVER_TIME_OFFSET"), 1500000000);
  EXPECT_DOUBLE_EQ(s.GetDouble("device.dpi"), 420.5);
  EXPECT_DOUBLE_EQ(s.GetDouble("secrets.SERVER_TIME_MULTIPLIER"), 3.0);  // an integer is a number too
  EXPECT_TRUE(s.GetBool("build.DEBUG_MENU"));
  EXPECT_EQ(s.GetStringList("device.tags"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.GetInt64List("device.screen"), (std::vector<int64_t>{1920, 1080}));
  EXPECT_EQ(s.GetStringPairs("servers.dev_servers"), (Settings::StringPairs{{"ann", "a1"}, {"ben", "b2"}}));
  // Keys come back sorted: the sample lists version before package_name.
  EXPECT_EQ(s.Keys("app"), (std::vector<std::string>{"package_name", "version"}));
}

TEST(SettingsTest, MissingKeysGiveTheFallback) {
  const Settings s = Sample();
  EXPECT_FALSE(s.Has("app.nothing"));
  // A missing section is treated like a missing key, not as an error.
  EXPECT_FALSE(s.Has("nosection.key"));
  // A name without a dot asks for the section itself.
  EXPECT_TRUE(s.Has("app"));
  EXPECT_EQ(s.GetString("app.nothing", "dflt"), "dflt");
  EXPECT_EQ(s.GetInt64("nosection.key", 7), 7);
  // The fallback is true so that a plain false for a missing key could not pass.
  EXPECT_TRUE(s.GetBool("app.nothing", true));
  EXPECT_TRUE(s.GetStringPairs("servers.none").empty());
}

TEST(SettingsTest, WrongKindIsAnErrorNamingTheKey) {
  const Settings s = Sample();
  // No fallback for a key that is present with the wrong kind: only absence gives the fallback, a
  // mismatch throws.
  EXPECT_EQ(ErrorOf([&] { s.GetString("secrets.SERVER_TIME_OFFSET"); }),
            "setting secrets.SERVER_TIME_OFFSET must be a string, not an integer");
  // 420.5 is not cut down to 420; the reverse, an integer read as a double, is allowed.
  EXPECT_EQ(ErrorOf([&] { s.GetInt64("device.dpi"); }), "setting device.dpi must be an integer, not a number");
  // The value is the text "false", and text is not interpreted as a boolean.
  EXPECT_EQ(ErrorOf([&] { s.GetBool("build.WITH_SERVERLIST"); }),
            "setting build.WITH_SERVERLIST must be true or false, not a string");
  // device.tags is a list, but its items are plain texts, so the message describes the wanted
  // shape rather than the kind found.
  EXPECT_EQ(ErrorOf([&] { s.GetStringPairs("device.tags"); }),
            "setting device.tags must be a list of [text, text] pairs");
}

// Keys come from the file and from --set: one holding a line break still
// makes a one-line error, the break shown escaped. A number too large for
// the parser is an error like any other, not an escaped exception.
TEST(SettingsTest, OddKeysAndNumbersMakeOneLineErrors) {
  // In the raw literal \r\n is a JSON escape that the parser decodes, so the key holds a real
  // carriage return and line feed. The C++ literals below hold the same two bytes directly.
  Settings s = Settings::Parse(R"({"servers": {"dev\r\nservers": [["a", "b"]], "ok": 1}})", "odd.json");
  // Each pair is a call and its exact error. Control bytes appear as hex, so carriage return (13)
  // becomes \x0d and line feed (10) becomes \x0a, in keys, section names and the origin alike.
  // 1e999 is well-formed JSON but lies beyond the largest double, about 1.8e308.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { s.GetString("servers.dev\r\nservers"); },
       "setting servers.dev\\x0d\\x0aservers must be a string, not a list"},
      {[&] { s.RequireString("servers.new\nkey"); }, "missing required setting servers.new\\x0akey"},
      {[&] { s.ApplyOverride("servers\r.=1"); }, "bad --set \"servers\\x0d.=...\": expected section.key=value"},
      {[&] { s.ApplyOverride("servers.dev\r\nservers=5"); },
       "cannot set servers.dev\\x0d\\x0aservers: the setting is a list and the new value is not"},
      {[&] { Settings::Parse(R"({"s\n": 1})", "odd\n.json"); }, "odd\\x0a.json: section \"s\\x0a\" must be an object"},
      {[&] { Settings::Parse(R"({"app": {"version": 1e999}})", "odd.json"); },
       "odd.json: malformed JSON: a number is out of range"},
  };
  for (const auto& [call, error] : cases) EXPECT_EQ(ErrorOf(call), error);
}

TEST(SettingsTest, RequireNamesTheMissingOrEmptyKey) {
  const Settings s = Sample();
  EXPECT_EQ(s.RequireString("servers.prod_url"), "https://api.example.test/game");
  EXPECT_EQ(ErrorOf([&] { s.RequireString("servers.content_url"); }), "missing required setting servers.content_url");
  EXPECT_EQ(ErrorOf([&] { s.RequireInt64("nosection.n"); }), "missing required setting nosection.n");
  // A required text has two separate failures, absent and empty, each with its own message.
  EXPECT_EQ(ErrorOf([&] { s.RequireString("servers.empty_url"); }), "required setting servers.empty_url is empty");
  EXPECT_EQ(s.GetString("servers.empty_url", "x"), "");  // present, so no fallback
}

// One override and its expected outcome; the assignment is applied to a fresh sample and the key
// is then read back as JSON.
struct OverrideCase {
  const char* assignment;
  const char* key;
  const char* json;  // the value afterwards, as compact JSON
};

// Turns each table row into a test of its own, so one failing row does not hide the others.
class SettingsOverrideTest : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(SettingsOverrideTest, TakesTheExistingKindOrJsonForNewKeys) {
  Settings s = Sample();
  s.ApplyOverride(GetParam().assignment);
  // Comparing JSON text checks kind and value together: 5 is a number, while "5" with quotes is a
  // text.
  EXPECT_EQ(s.GetJson(GetParam().key), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsOverrideTest,
    ::testing::Values(
        // an existing string keeps the text as it is, even when it looks like JSON
        OverrideCase{"app.version=2.0", "app.version", R"("2.0")"},
        OverrideCase{"build.WITH_SERVERLIST=true", "build.WITH_SERVERLIST", R"("true")"},
        OverrideCase{"servers.prod_url=https://x.test/a=b", "servers.prod_url", R"("https://x.test/a=b")"},
        OverrideCase{"app.version=", "app.version", R"("")"},
        // numbers stay numbers, bools bools, lists lists
        OverrideCase{"secrets.SERVER_TIME_MULTIPLIER=5", "secrets.SERVER_TIME_MULTIPLIER", "5"},
        OverrideCase{"secrets.SERVER_TIME_MULTIPLIER=2.5", "secrets.SERVER_TIME_MULTIPLIER", "2.5"},
        OverrideCase{"build.DEBUG_MENU=false", "build.DEBUG_MENU", "false"},
        OverrideCase{R"(servers.dev_servers=[["cai","c3"]])", "servers.dev_servers", R"([["cai","c3"]])"},
        OverrideCase{"device.screen=[800, 600]", "device.screen", "[800,600]"},
        // new keys (and sections): JSON when it parses, text otherwise
        OverrideCase{"extra.count=12", "extra.count", "12"}, OverrideCase{"extra.flag=true", "extra.flag", "true"},
        OverrideCase{"extra.name=hello world", "extra.name", R"("hello world")"},
        OverrideCase{R"(extra.quoted="1.0")", "extra.quoted", R"("1.0")"},
        OverrideCase{"app.channel=beta", "app.channel", R"("beta")"},
        OverrideCase{"app.dotted.key=1", "app.dotted.key", "1"}));

// These messages may end up on a screen or in a log, so they name the setting but leave out the
// value that was given.
TEST(SettingsTest, OverrideThatDoesNotFitIsAnErrorWithoutTheValue) {
  struct Case {
    const char* assignment;
    const char* error;
  };
  // With an = present, the text before it is shown and the rest becomes three dots: nodot=secret
  // is reported as nodot=... instead. Without an = nothing marks where a value begins, so noequals
  // is quoted whole, but a text that starts with a secret setting's name is not quoted at all. The
  // device.screen row is valid JSON and still refused, because an object is not a list.
  const Case cases[] = {
      {"secrets.SERVER_TIME_MULTIPLIER=abc-secret",
       "cannot set secrets.SERVER_TIME_MULTIPLIER: the setting is a number and the new value is not"},
      {"build.DEBUG_MENU=yes-secret",
       "cannot set build.DEBUG_MENU: the setting is true or false and the new value is not"},
      {"device.screen={\"w\":1}", "cannot set device.screen: the setting is a list and the new value is not"},
      {"noequals", "bad --set \"noequals\": expected section.key=value"},
      {"secrets.KEYCHAIN_KEY:hunter2", "bad --set for a secret setting: expected section.key=value"},
      {"pubnub.publish_key hunter2", "bad --set for a secret setting: expected section.key=value"},
      {"nodot=secret", "bad --set \"nodot=...\": expected section.key=value"},
      {".key=secret", "bad --set \".key=...\": expected section.key=value"},
      {"app.=secret", "bad --set \"app.=...\": expected section.key=value"},
  };
  for (const auto& c : cases) {
    // A fresh sample for each row keeps one row's outcome from affecting the next.
    Settings s = Sample();
    EXPECT_EQ(ErrorOf([&] { s.ApplyOverride(c.assignment); }), c.error) << c.assignment;
  }
}

TEST(SettingsTest, OverridesApplyInOrder) {
  Settings s = Sample();
  // Both entries write the same key, so the result shows the order: 1.0.0 becomes 2, then 3.
  s.ApplyOverrides({"app.version=2", "app.version=3"});
  EXPECT_EQ(s.GetString("app.version"), "3");
}

TEST(SettingsTest, MalformedTextNamesOriginLineAndColumn) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{\n  \"app\": {\n    \"version\": 1.0.0\n  }\n}",
       "f.json: line 3, column 19: malformed JSON: syntax error while parsing object - invalid literal; expected '}'"},
      {"{\n\"a\": {},\n}",
       "f.json: line 3, column 1: malformed JSON: syntax error while parsing object key - unexpected '}'; expected "
       "string literal"},
      {"",
       "f.json: line 1, column 1: malformed JSON: syntax error while parsing value - unexpected end of input; "
       "expected '[', '{', or a literal"},
      {"[1, 2]", "f.json: the top level must be an object of sections"},
      {R"({"app": "1.0"})", "f.json: section \"app\" must be an object"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { Settings::Parse(c.text, "f.json"); }), c.error) << c.text;
}

TEST(SettingsTest, ParseErrorNeverQuotesTheText) {
  // The text ends inside a string value, the point where a parser message would be likely to
  // repeat what it had just read.
  const std::string error =
      ErrorOf([] { Settings::Parse(R"({"secrets": {"KEYCHAIN_KEY": "hunter2-is-my-key)", "f.json"); });
  // Only the start is compared: the position must still be there even though the text is left out.
  EXPECT_NE(error.find("f.json: line 1, column "), std::string::npos) << error;
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

TEST(SettingsTest, LoadFileNamesTheFile) {
  testsupport::TempDir dir;
  const std::string bad = dir.Write("bad.json", "{\n  \"app\": {,}\n}");
  EXPECT_EQ(ErrorOf([&] { Settings::LoadFile(bad); }),
            bad +
                ": line 2, column 11: malformed JSON: syntax error while parsing object key - unexpected ','; "
                "expected string literal");
  const std::string missing = (dir.path() / "missing.json").string();
  // The system's own reason follows the path, so a wrong path can be told from a malformed file.
  EXPECT_EQ(ErrorOf([&] { Settings::LoadFile(missing); }),
            "cannot read settings file " + missing + ": No such file or directory");
  const std::string good = dir.Write("good.json", kSettings);
  EXPECT_EQ(Settings::LoadFile(good).GetString("app.package_name"), "com.example.game");
  // origin is the path exactly as it was passed in.
  EXPECT_EQ(Settings::LoadFile(good).origin(), good);
}

TEST(SettingsTest, WhatCannotBeSettingsIsOneErrorNotAnAbort) {
  testsupport::TempDir dir;
  // Valid JSON whose value alone fills the limit; the 18 characters around it bring the file to
  // 1048594 bytes, so size is the sole reason to refuse it.
  const std::string huge =
      dir.Write("huge.json", "{\"app\": {\"v\": \"" + std::string(Settings::kMaxBytes, 'v') + "\"}}");
  // The explicit length 3 keeps the NUL and the closing brace, which a plain C string would lose.
  const std::string binary = dir.Write("binary.json", std::string("{\0}", 3));
  struct Case {
    std::string path;
    std::string error;
  };
  // The expected texts also fix which check speaks first: /dev/zero is both endless and full of
  // NUL bytes, and the NUL bytes are what gets reported. A folder fails with the system's reason,
  // like a file that cannot be read.
  const Case cases[] = {
      {"/dev/zero", "/dev/zero: not a text file (it holds NUL bytes)"},  // endless: never read whole
      {huge, huge + ": larger than 1048576 bytes"},
      {binary, binary + ": not a text file (it holds NUL bytes)"},
      {dir.str(), "cannot read settings file " + dir.str() + ": Is a directory"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { Settings::LoadFile(c.path); }), c.error);
  // The same limits for a text read elsewhere (the package's own file).
  EXPECT_EQ(ErrorOf([] { Settings::Parse(std::string(Settings::kMaxBytes + 1, ' '), "p!/settings.json"); }),
            "p!/settings.json: larger than 1048576 bytes");
  // The first two bytes alone would be valid settings, so the trailing NUL must be what causes the
  // refusal.
  EXPECT_EQ(ErrorOf([] { Settings::Parse(std::string("{}\0", 3), "p!/settings.json"); }),
            "p!/settings.json: not a text file (it holds NUL bytes)");
}

TEST(SettingsTest, DescribeMasksSecrets) {
  Settings s = Sample();
  // The extra section is not secret in itself, so this value has to be masked because of its key
  // name.
  s.ApplyOverride("extra.api_token=tok-secret-55");
  // A secret can sit deeper, inside an object value: password must be masked there while user
  // beside it stays readable.
  s.ApplyOverride(R"(extra.auth={"user": "ann", "password": "pw-secret-9"})");
  const std::string dump = s.Describe();
  // The beginnings of the values are searched for, so a dump that shortened a secret instead of
  // masking it would fail too.
  for (const char* secret : {"k-secret", "1500000000", "pub-secret", "tok-secret", "pw-secret"})
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret << " in\n" << dump;
  EXPECT_NE(dump.find(R"("KEYCHAIN_KEY": "***")"), std::string::npos) << dump;
  // The stored value is a number, yet the mask is a text, so the dump does not keep the kind of a
  // masked setting.
  EXPECT_NE(dump.find(R"("SERVER_TIME_OFFSET": "***")"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("publish_key": "***")"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("UNSET": "")"), std::string::npos) << dump;  // an unset secret shows as unset
  // Plain values must stay readable; without these checks a dump that masked everything would
  // pass.
  EXPECT_NE(dump.find(R"("version": "1.0.0")"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("origin": "ps.example.test")"), std::string::npos) << dump;
  EXPECT_NE(dump.find(R"("user": "ann")"), std::string::npos) << dump;
}

TEST(SettingsTest, SecretKeyNames) {
  // In the secrets section the key name does not matter.
  EXPECT_TRUE(Settings::IsSecretKey("secrets", "anything"));
  EXPECT_TRUE(Settings::IsSecretKey("pubnub", "chat_encryption_key"));
  // Names are matched without regard to case: Server_Salt and PASSWORD both count.
  EXPECT_TRUE(Settings::IsSecretKey("x", "Server_Salt"));
  EXPECT_TRUE(Settings::IsSecretKey("x", "PASSWORD"));
  EXPECT_FALSE(Settings::IsSecretKey("servers", "prod_url"));
  EXPECT_FALSE(Settings::IsSecretKey("sdk", "token_delay"));  // a duration
  // The word token makes a key secret, but token_delay above is an exception, and that exception
  // ends inside the secrets section, as the next check shows.
  EXPECT_TRUE(Settings::IsSecretKey("sdk", "firebase_token"));
  EXPECT_TRUE(Settings::IsSecretKey("secrets", "token_delay"));
  EXPECT_FALSE(Settings::IsSecretKey("analytics", "APP_ID"));
}

TEST(SettingsTest, CopiesAreIndependent) {
  Settings a = Sample();
  // Overriding the copy must leave the source at 1.0.0, so the two may not share changeable state.
  Settings b = a;
  b.ApplyOverride("app.version=9");
  EXPECT_EQ(a.GetString("app.version"), "1.0.0");
  EXPECT_EQ(b.GetString("app.version"), "9");
}
