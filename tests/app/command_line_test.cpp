// The appcradle command line: each flag, the defaults taken from the
// environment, bad values and --help.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>

using app::CommandLine;
using app::Environment;
using app::ParseCommandLine;
using app::UpdateMode;
using app::UsageError;

namespace {

// The fields are XDG_DATA_HOME, HOME and whether standard input is a terminal. Passing them in by
// hand keeps the expected defaults the same on every machine, whatever its real environment holds.
const Environment kEnv{"/xdg/data", "/home/ann", false};

CommandLine Parse(std::vector<std::string> args, const Environment& env = kEnv) { return ParseCommandLine(args, env); }

// Turns the thrown message into a plain string for comparing. If parsing succeeds, the marker text
// comes back instead, so a missing error shows up as an ordinary mismatch. Exceptions of other
// types pass through and fail the test.
std::string ErrorOf(std::vector<std::string> args, const Environment& env = kEnv) {
  try {
    ParseCommandLine(args, env);
  } catch (const UsageError& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(CommandLineTest, DefaultsWithOnlyThePackage) {
  const CommandLine cl = Parse({"--package", "game.zip"});
  EXPECT_EQ(cl.package, "game.zip");
  EXPECT_EQ(cl.data, "/xdg/data/appcradle");
  EXPECT_EQ(cl.settingsFile, "");
  EXPECT_TRUE(cl.overrides.empty());
  EXPECT_EQ(cl.frames, -1);
  EXPECT_EQ(cl.seconds, -1);
  EXPECT_FALSE(cl.fast);
  EXPECT_FALSE(cl.seed);                     // taken from the time
  EXPECT_EQ(cl.update, UpdateMode::Accept);  // standard input is no terminal
  EXPECT_EQ(cl.scene, "VesperholdScene");
  EXPECT_FALSE(cl.help);
  EXPECT_FALSE(cl.printSettings);
  EXPECT_FALSE(cl.failOnScriptError);
}

TEST(CommandLineTest, EachFlagInBothForms) {
  struct Case {
    std::vector<std::string> args;
    std::function<void(const CommandLine&)> check;
  };
  const Case cases[] = {
      {{"--data", "/tmp/d"}, [](auto& cl) { EXPECT_EQ(cl.data, "/tmp/d"); }},
      {{"--data=rel/d"}, [](auto& cl) { EXPECT_EQ(cl.data, "rel/d"); }},
      {{"--settings", "s.json"}, [](auto& cl) { EXPECT_EQ(cl.settingsFile, "s.json"); }},
      {{"--set", "app.version=2", "--set=servers.prod_url=https://a.test/x=y"},
       [](auto& cl) {
         EXPECT_EQ(cl.overrides, (std::vector<std::string>{"app.version=2", "servers.prod_url=https://a.test/x=y"}));
       }},
      {{"--frames", "0"}, [](auto& cl) { EXPECT_EQ(cl.frames, 0); }},
      {{"--frames=1200"}, [](auto& cl) { EXPECT_EQ(cl.frames, 1200); }},
      {{"--seconds", "2.5"}, [](auto& cl) { EXPECT_EQ(cl.seconds, 2.5); }},
      {{"--frames", "10", "--seconds", "3"},
       [](auto& cl) {
         EXPECT_EQ(cl.frames, 10);
         EXPECT_EQ(cl.seconds, 3);
       }},
      {{"--fast"}, [](auto& cl) { EXPECT_TRUE(cl.fast); }},
      {{"--seed", "0"}, [](auto& cl) { EXPECT_EQ(cl.seed, 0u); }},
      {{"--seed=18446744073709551615"}, [](auto& cl) { EXPECT_EQ(cl.seed, UINT64_MAX); }},
      {{"--update", "skip"}, [](auto& cl) { EXPECT_EQ(cl.update, UpdateMode::Skip); }},
      {{"--update=ask"}, [](auto& cl) { EXPECT_EQ(cl.update, UpdateMode::Ask); }},
      {{"--update", "accept"}, [](auto& cl) { EXPECT_EQ(cl.update, UpdateMode::Accept); }},
      {{"--scene", "DevStart"}, [](auto& cl) { EXPECT_EQ(cl.scene, "DevStart"); }},
      {{"--print-settings"}, [](auto& cl) { EXPECT_TRUE(cl.printSettings); }},
      {{"--fail-on-script-error"}, [](auto& cl) { EXPECT_TRUE(cl.failOnScriptError); }},
      {{"--script", "bots/login.lua"}, [](auto& cl) { EXPECT_EQ(cl.script, "bots/login.lua"); }},
      {{"--script=bot.lua"}, [](auto& cl) { EXPECT_EQ(cl.script, "bot.lua"); }},
      {{"--snapshot", "out/screen.png"}, [](auto& cl) { EXPECT_EQ(cl.snapshot, "out/screen.png"); }},
      {{"--reextract"}, [](auto& cl) { EXPECT_TRUE(cl.reextract); }},
      {{"--window"}, [](auto& cl) { EXPECT_TRUE(cl.window); }},
      {{"--mute"}, [](auto& cl) { EXPECT_TRUE(cl.mute); }},
      {{"--fps", "30"}, [](auto& cl) { EXPECT_EQ(cl.fps, 30); }},
      {{"--fps=144"}, [](auto& cl) { EXPECT_EQ(cl.fps, 144); }},
      {{"--ca=certs/ca.pem"},
       [](auto& cl) { EXPECT_EQ(cl.overrides, (std::vector<std::string>{"tls.ca_file=certs/ca.pem"})); }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--package", "p"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.args[0]);
    c.check(Parse(args));
  }
}

TEST(CommandLineTest, DataFolderDefaultFollowsXdg) {
  EXPECT_EQ(Parse({"--package", "p"}, {"", "/home/ann", false}).data, "/home/ann/.local/share/appcradle");
  // A relative XDG_DATA_HOME is not valid and is ignored.
  EXPECT_EQ(Parse({"--package", "p"}, {"rel", "/home/ann", false}).data, "/home/ann/.local/share/appcradle");
  EXPECT_EQ(ErrorOf({"--package", "p"}, {"", "", false}), "no --data given and neither XDG_DATA_HOME nor HOME is set");
  EXPECT_EQ(Parse({"--package", "p", "--data", "/d"}, {"", "", false}).data, "/d");
}

TEST(CommandLineTest, UpdateModeDefaultsToAskOnATerminal) {
  // The third field alone changes the default from Accept to Ask; an explicit --update overrides
  // it.
  EXPECT_EQ(Parse({"--package", "p"}, {"/x", "/h", true}).update, UpdateMode::Ask);
  EXPECT_EQ(Parse({"--package", "p", "--update", "skip"}, {"/x", "/h", true}).update, UpdateMode::Skip);
  EXPECT_STREQ(app::UpdateModeName(UpdateMode::Skip), "skip");
}

TEST(CommandLineTest, BadArgumentsAreOneLineErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{}, "--package PACKAGE is required (see --help)"},
      {{"--fast"}, "--package PACKAGE is required (see --help)"},
      {{"--package"}, "--package needs a value"},
      {{"--package="}, "--package needs a value"},
      {{"--package", "--fast"}, "--package needs a value"},
      {{"--package", "a", "--package", "b"}, "--package given twice"},
      {{"--package", "a", "--bogus"}, "unknown option \"--bogus\" (see --help)"},
      {{"--package", "a", "-x"}, "unexpected argument \"-x\" (see --help)"},
      {{"--package", "a", "extra"}, "unexpected argument \"extra\" (see --help)"},
      {{"--package", "a", "--fast=yes"}, "--fast takes no value"},
      {{"--package", "a", "--fail-on-script-error=1"}, "--fail-on-script-error takes no value"},
      {{"--package", "a", "--script"}, "--script needs a value"},
      {{"--package", "a", "--script", "x.lua", "--script", "y.lua"}, "--script given twice"},
      {{"--package", "a", "--frames", "ten"}, "--frames: \"ten\" is not a whole number of frames (0 or more)"},
      {{"--package", "a", "--frames", "-1"}, "--frames: \"-1\" is not a whole number of frames (0 or more)"},
      {{"--package", "a", "--frames", "5x"}, "--frames: \"5x\" is not a whole number of frames (0 or more)"},
      {{"--package", "a", "--seconds", "0"}, "--seconds: \"0\" is not a number of seconds above 0"},
      {{"--package", "a", "--seconds", "inf"}, "--seconds: \"inf\" is not a number of seconds above 0"},
      {{"--package", "a", "--update", "maybe"}, "--update: \"maybe\" is not one of accept, skip, ask"},
      {{"--package", "a", "--scene", "../secret"}, "--scene: \"../secret\" is not a scene name"},
      {{"--package", "a", "--set"}, "--set needs a value"},
      {{"--package", "a", "--reextract=yes"}, "--reextract takes no value"},
      {{"--package", "a", "--window=yes"}, "--window takes no value"},
      {{"--package", "a", "--fps", "0"}, "--fps: \"0\" is not a frame rate from 1 to 1000"},
      {{"--package", "a", "--fps", "fast"}, "--fps: \"fast\" is not a frame rate from 1 to 1000"},
      {{"--package", "a", "--server", "127.0.0.1:8443"},
       "--server: \"127.0.0.1:8443\" is not a server address such as https://127.0.0.1:8443"},
      {{"--package", "a", "--server", "https://"},
       "--server: \"https:\" is not a server address such as https://127.0.0.1:8443"},
      {{"--package", "a", "--server", "https://h:1/?x=1"},
       "--server: \"https://h:1/?x=1\" is not a server address such as https://127.0.0.1:8443"},
      {{"--package", "a", "--server", "http://h:1"},
       "--server: \"http://h:1\" is not an https address (content is fetched over https only)"},
      {{"--package", "a", "--channel", "https://h:1/acc"},
       "--channel: \"https://h:1/acc\" is not a WebSocket address (wss://HOST:PORT/PATH)"},
      {{"--package", "a", "--server", "https://a", "--server", "https://b"}, "--server given twice"},
      {{"--package", "a", "--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 18446744073709551615"},
      {{"--package", "a", "--seed", "1.5"}, "--seed: \"1.5\" is not a whole number from 0 to 18446744073709551615"},
      {{"--package", "a", "--seed", "18446744073709551616"},
       "--seed: \"18446744073709551616\" is not a whole number from 0 to 18446744073709551615"},
      {{"--package", "a", "--seed", "1", "--seed", "2"}, "--seed given twice"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.args);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

// One option stands for the addresses the development server serves; an
// explicit --set of one of them wins, whatever the order.
TEST(CommandLineTest, ServerStandsForEveryAddressItServes) {
  const CommandLine cl = Parse({"--package", "p", "--set", "channel.address=wss://elsewhere/acc", "--server",
                                "https://127.0.0.1:8443/", "--ca", "/tmp/ca.pem"});
  EXPECT_EQ(cl.overrides, (std::vector<std::string>{
                              "servers.prod_url=https://127.0.0.1:8443/vesperhold",
                              "servers.dev_server_url=https://127.0.0.1:8443",
                              "servers.content_url=https://127.0.0.1:8443",
                              "channel.address=wss://127.0.0.1:8443/acc",
                              "pubnub.origin=127.0.0.1:8443",
                              "tls.ca_file=/tmp/ca.pem",
                              "channel.address=wss://elsewhere/acc",
                          }));
  EXPECT_EQ(Parse({"--package", "p", "--server", "https://game.test/base", "--channel", "wss://game.test:9000/acc"})
                .overrides,
            (std::vector<std::string>{
                "servers.prod_url=https://game.test/base/vesperhold", "servers.dev_server_url=https://game.test/base",
                "servers.content_url=https://game.test/base", "channel.address=wss://game.test/acc",
                "pubnub.origin=game.test", "channel.address=wss://game.test:9000/acc"}));
}

TEST(CommandLineTest, HelpWinsOverEverythingElse) {
  // The unknown flag comes first and --package is absent, yet neither throws once --help is
  // present.
  EXPECT_TRUE(Parse({"--bogus", "--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
}

TEST(CommandLineTest, HelpDocumentsEveryFlag) {
  const std::string help = app::HelpText();
  for (const char* flag : {"--package PACKAGE",
                           "--data DIR",
                           "--settings FILE",
                           "--set SECTION.KEY=VALUE",
                           "--frames N",
                           "--seconds S",
                           "--fast",
                           "--update MODE",
                           "--scene NAME",
                           "--print-settings",
                           "--fail-on-script-error",
                           "--snapshot FILE",
                           "--window",
                           "--fps N",
                           "--mute",
                           "--help",
                           "--server URL",
                           "--channel URL",
                           "--ca FILE",
                           "--reextract",
                           "DIR/appcradle/",
                           "accept, skip",
                           "XDG_DATA_HOME",
                           "Exit status"})
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
}
