// The appcradle run through its unit: start-up errors are exit code 2 with
// one line on stderr, --help and --print-settings, and a full run.
#include "app/app_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sstream>

#include "app_test_settings.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/package.h"
#include "engine/assets/zip_archive.h"
#include "engine/component.h"
#include "engine/device/application.h"
#include "engine/device/platform.h"
#include "engine/device/preferences.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/templates/component_registry.h"
#include "lua/state.h"
#include "support/test_player.h"

namespace fs = std::filesystem;

namespace {

using apptest::kSettings;

// Nothing in this scene can ask the run to stop, so a run that loads it needs a frame limit to
// end.
const char* kEmptyScene = R"({"objects": []})";

// A scene component that notes what the running shell offers it in the
// preferences, then ends the run: by Application.Quit() or by a signal.
class RunProbe : public engine::Behaviour {
  APPCRADLE_OBJECT(RunProbe, engine::Behaviour)

 public:
  int stopAtFrame = 3;
  int signal = 0;  // 0: quit through Application.Quit()
  int frames = 0;
  void Update() override {
    if (++frames != stopAtFrame) return;
    engine::Preferences::SetInt("probe.frames", frames);
    engine::Preferences::SetString("probe.data", engine::Application::dataFolder());
    engine::Preferences::SetString("probe.assets", engine::Application::packagedContentFolder());
    engine::Preferences::SetString("probe.package", engine::Package::Current() ? "current" : "none");
    if (signal) ::raise(signal);
    else engine::Application::Quit();
  }
};

// Counts the frames it sees (in the preferences) and, on its first frame,
// fails a routine (`fail`) or raises a script error (`scriptError`).
class StartupProbe : public engine::Behaviour {
  APPCRADLE_OBJECT(StartupProbe, engine::Behaviour)

 public:
  bool fail = false;
  bool scriptError = false;
  int frames = 0;
  void Start() override {
    if (fail)
      StartRoutine([]() -> engine::Routine {
        co_await engine::NextFrame{};
        throw std::bad_alloc();
      }());
    if (scriptError) {
      lua::State state;
      state.DoString("error('a script fault')", "probe");
    }
  }
  void Update() override { engine::Preferences::SetInt("probe.frames", ++frames); }
};

// The probe on an object named `host`.
std::string StartupScene(const std::string& host, bool fail, bool scriptError) {
  // The host name goes into the JSON unescaped, so it must hold no quotes or backslashes. The
  // flags are spelled out as true and false because a bool streamed or converted as a number would
  // not be a JSON boolean.
  return R"({"objects": [{"name": ")" + host + R"(", "components": [{"type": "StartupProbe", "fields": {"fail": )" +
         (fail ? "true" : "false") + R"(, "scriptError": )" + (scriptError ? "true" : "false") + "}}]}]}";
}

// ProbeScene(3, 0) yields the fields "stopAtFrame": 3 and "signal": 0, a probe that quits through
// the application in its third update.
std::string ProbeScene(int stopAtFrame, int signal) {
  return R"({"objects": [{"name": "Probe", "components": [{"type": "RunProbe", "fields": {"stopAtFrame": )" +
         std::to_string(stopAtFrame) + R"(, "signal": )" + std::to_string(signal) + "}}]}]}";
}

// Gives each test its own temporary root with a valid folder package and an empty default scene.
// Tests then damage or replace single files, or point `package` and `data` elsewhere, before
// calling Run. The data folder is only named here, not made, which lets BadPackagePath check that
// it stays absent.
class AppRunnerTest : public ::testing::Test {
 protected:
  AppRunnerTest() {
    package = (root.path() / "package").string();
    data = (root.path() / "data").string();
    root.Write("package/settings.json", kSettings);
    root.Write("package/scenes/VesperholdScene.json", kEmptyScene);
  }

  // Empties both streams first, so that the output checks and ErrorLine see the latest run alone
  // when a test runs the shell several times.
  int Run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return app::Run(args, {"", root.str(), false}, out, err);
  }
  // The usual arguments plus `extra`.
  int RunWith(std::vector<std::string> extra) {
    // The limit of 2 frames ends runs whose scene does not quit. Tests that must show a run ending
    // by itself call Run directly, without this limit or with a far larger one.
    std::vector<std::string> args = {"--package", package, "--data", data, "--frames", "2", "--fast"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  // Exactly one "appcradle: ..." line on stderr.
  std::string ErrorLine() const {
    // These checks do not abort, so the text is still returned and the caller's comparison shows
    // it too. The last character dropped is the newline; the empty case is kept apart because
    // size() - 1 would wrap around.
    const std::string text = err.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind("appcradle: ", 0), 0u) << text;
    return text.empty() ? text : text.substr(0, text.size() - 1);
  }

  testsupport::TempDir root;
  std::string package, data;
  std::ostringstream out, err;
};

}  // namespace

TEST_F(AppRunnerTest, HelpPrintsUsageAndExitsZero) {
  EXPECT_EQ(Run({"--help"}), 0);
  EXPECT_EQ(out.str(), app::HelpText());
  EXPECT_EQ(err.str(), "");
}

// No package is named either, yet the single line expected is about the frame count: arguments are
// judged before the package is looked for.
TEST_F(AppRunnerTest, UsageErrorIsExitTwo) {
  EXPECT_EQ(Run({"--frames", "x"}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: --frames: \"x\" is not a whole number of frames (0 or more)");
}

TEST_F(AppRunnerTest, BadPackagePath) {
  const std::string missing = (root.path() / "nowhere").string();
  EXPECT_EQ(Run({"--package", missing, "--data", data}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: Package '" + missing + "': does not exist");
  const std::string notZip = root.Write("junk.zip", "not a zip");
  EXPECT_EQ(Run({"--package", notZip, "--data", data}), 2);
  // rfind with position 0 can match only at the start, so this is a prefix test; whatever reason
  // follows the prefix is left open.
  EXPECT_EQ(ErrorLine().rfind("appcradle: Package '" + notZip + "': not a folder or a readable zip archive", 0), 0u);
  EXPECT_FALSE(fs::exists(data));  // nothing was made for a run that never started
}

TEST_F(AppRunnerTest, BadSettings) {
  struct Case {
    std::vector<std::string> args;
    std::function<void()> prepare;
    std::string error;
  };
  const std::string settingsFile = package + "/settings.json";
  const std::string otherFile = (root.path() / "other.json").string();
  const Case cases[] = {
      {{},
       [&] { root.Write("package/settings.json", "{\n  \"app\": {\n    \"version\": 1.0.0\n  }\n}"); },
       "appcradle: " + settingsFile +
           ": line 3, column 19: malformed JSON: syntax error while parsing object - "
           "invalid literal; expected '}'"},
      {{}, [&] { fs::remove(settingsFile); }, "appcradle: Package '" + package + "': no entry 'settings.json'"},
      {{"--set", "app.version="}, [] {}, "appcradle: required setting app.version is empty"},
      {{"--set", "novalue"}, [] {}, "appcradle: bad --set \"novalue\": expected section.key=value"},
      {{"--settings", otherFile},
       [] {},
       "appcradle: cannot read settings file " + otherFile + ": No such file or directory"},
      {{"--settings", otherFile},
       [&] { root.Write("other.json", R"({"app": {"version": "1"}})"); },
       "appcradle: missing required setting app.package_name"},
      {{"--set", "servers.prod_url=http://api.example.test/vesperhold"},
       [] {},
       "appcradle: setting servers.prod_url must be an https address"},
      {{"--set", "device.reachability=5g"},
       [] {},
       "appcradle: setting device.reachability must be \"wifi\", \"carrier\" or \"none\""},
      {{"--set", "tls.ca_file=" + (root.path() / "ca.pem").string()},
       [] {},
       "appcradle: tls.ca_file " + (root.path() / "ca.pem").string() + " cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    root.Write("package/settings.json", kSettings);
    c.prepare();
    SCOPED_TRACE(c.error);
    EXPECT_EQ(RunWith(c.args), 2);
    EXPECT_EQ(ErrorLine(), c.error);
    EXPECT_FALSE(engine::Platform::configured());
  }
}

TEST_F(AppRunnerTest, MissingStartupScene) {
  EXPECT_EQ(RunWith({"--scene", "DevStart"}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: Package '" + package + "': no start-up scene 'scenes/DevStart.json'");
}

TEST_F(AppRunnerTest, DataFolderThatCannotBeMade) {
  // A regular file stands where a parent folder is needed, so creating the folder below it fails
  // with "Not a directory" whatever the user's permissions are.
  const std::string blocker = root.Write("blocker", "a file");
  data = blocker + "/data";
  EXPECT_EQ(RunWith({}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: cannot create the data folder " + data + ": Not a directory");
}

TEST_F(AppRunnerTest, PrintSettingsMasksSecrets) {
  EXPECT_EQ(RunWith({"--print-settings", "--set", "app.version=7"}), 0);
  EXPECT_NE(out.str().find("\"version\": \"7\""), std::string::npos) << out.str();
  // Two checks belong together: the key is still listed with a mask, and the value itself appears
  // nowhere in the output, under this key or another.
  EXPECT_NE(out.str().find("\"KEYCHAIN_KEY\": \"***\""), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("keychain-secret-value"), std::string::npos) << out.str();
  EXPECT_EQ(err.str(), "");
}

TEST_F(AppRunnerTest, RunsTheSceneUntilApplicationQuitAndSavesPrefs) {
  engine::RegisterEngineComponents();
  engine::RegisterComponent<RunProbe>().Field("stopAtFrame", &RunProbe::stopAtFrame).Field("signal", &RunProbe::signal);
  root.Write("package/scenes/VesperholdScene.json", ProbeScene(3, 0));
  // The frame limit only bounds a broken run: Quit ends this one first.
  EXPECT_EQ(Run({"--package", package, "--data", data, "--frames", "1000", "--fast"}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(engine::Platform::configured());
  EXPECT_TRUE(fs::is_directory(data + "/cache"));

  engine::Preferences::Configure(data);
  EXPECT_EQ(engine::Preferences::GetInt("probe.frames"), 3);
  EXPECT_EQ(engine::Preferences::GetString("probe.data"), data);
  EXPECT_EQ(engine::Preferences::GetString("probe.assets"), "jar:file://" + package + "!/assets");
  EXPECT_EQ(engine::Preferences::GetString("probe.package"), "current");
  engine::Preferences::Shutdown();
}

TEST_F(AppRunnerTest, SignalEndsTheRunCleanly) {
  engine::RegisterEngineComponents();
  engine::RegisterComponent<RunProbe>().Field("stopAtFrame", &RunProbe::stopAtFrame).Field("signal", &RunProbe::signal);
  for (int sig : {SIGINT, SIGTERM}) {
    root.Write("package/scenes/VesperholdScene.json", ProbeScene(2, sig));
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(sig, &ignore, &before);
    EXPECT_EQ(Run({"--package", package, "--data", data, "--frames", "1000", "--fast"}), 0) << err.str();
    engine::Preferences::Configure(data);
    EXPECT_EQ(engine::Preferences::GetInt("probe.frames"), 2) << sig;
    engine::Preferences::Shutdown();
    // The run put the previous disposition back.
    struct sigaction now {};
    sigaction(sig, &before, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << sig;
  }
}

TEST_F(AppRunnerTest, FrameLimitEndsARunWithoutQuit) {
  // Reaching the frame limit of 2 counts as a normal end: exit code 0 and nothing on stderr.
  EXPECT_EQ(RunWith({"--scene", "VesperholdScene"}), 0) << err.str();
  EXPECT_EQ(err.str(), "");
}

// "The data folder" is --data plus appcradle/: a run says which it uses.
TEST_F(AppRunnerTest, TheRunLogsTheDataFolderItUses) {
  engine::LogCapture log;
  EXPECT_EQ(RunWith({}), 0) << err.str();
  EXPECT_EQ(log.Count("Data folder: " + data + "/appcradle/ (content, Cache/, snapshots; preferences in " + data +
                      "/playerprefs.json)"),
            1u);
}

TEST_F(AppRunnerTest, ZippedPackage) {
  auto zip = [&](const char* settings) {
    std::string error;
    auto bytes =
        engine::zipio::WriteZip({{"settings.json", settings}, {"scenes/VesperholdScene.json", kEmptyScene}}, &error);
    EXPECT_TRUE(bytes) << error;
    return root.Write("game.zip", bytes.value_or(""));
  };
  package = zip(kSettings);
  EXPECT_EQ(RunWith({}), 0) << err.str();
  package = zip("{\"app\": [}");
  EXPECT_EQ(RunWith({}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: " + package +
                             "!/settings.json: line 1, column 10: malformed JSON: syntax error while parsing value - "
                             "unexpected '}'; expected '[', '{', or a literal");
}

// ---- honest exit status ------------------------------------------------------------

TEST_F(AppRunnerTest, SettingsThatCannotBeTextAreOneStartupLine) {
  // This device never reaches an end of file, so the reader has to give up on the NUL bytes or the
  // size and cannot wait for the end.
  EXPECT_EQ(RunWith({"--settings", "/dev/zero"}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: /dev/zero: not a text file (it holds NUL bytes)");
  // One byte over the limit. Blanks alone are not valid JSON either, so the expected message also
  // shows that the size is judged before the parsing.
  root.Write("package/settings.json", std::string(engine::Settings::kMaxBytes + 1, ' '));
  EXPECT_EQ(RunWith({}), 2);
  EXPECT_EQ(ErrorLine(), "appcradle: " + package + "/settings.json: larger than 1048576 bytes");
}

TEST_F(AppRunnerTest, AStartupSceneThatDoesNotLoadEndsTheRunAsAStartupError) {
  for (const char* scene : {"{\"objects\": [", "{\"objects\": [{\"components\": [{\"type\": \"NoSuchType\"}]}]}"}) {
    SCOPED_TRACE(scene);
    root.Write("package/scenes/VesperholdScene.json", scene);
    // Without a frame limit the run would idle for ever: it ends by itself.
    EXPECT_EQ(Run({"--package", package, "--data", data, "--fast"}), 2);
    EXPECT_EQ(ErrorLine(),
              "appcradle: the start-up scene 'VesperholdScene' could not be loaded (the error is logged above)");
  }
}

TEST_F(AppRunnerTest, AFailedStartupRoutineEndsTheRunAsAStartupError) {
  engine::RegisterEngineComponents();
  engine::RegisterComponent<StartupProbe>()
      .Field("fail", &StartupProbe::fail)
      .Field("scriptError", &StartupProbe::scriptError);
  root.Write("package/scenes/VesperholdScene.json", StartupScene("GameManager", true, false));
  EXPECT_EQ(Run({"--package", package, "--data", data, "--fast"}), 2);
  EXPECT_EQ(
      ErrorLine(),
      "appcradle: the start-up failed before the scripts started: routine of StartupProbe failed: std::bad_alloc");
  engine::Preferences::Configure(data);
  EXPECT_LE(engine::Preferences::GetInt("probe.frames"), 3);  // ended at once, not at a limit
  engine::Preferences::Shutdown();

  // Elsewhere than on the managers' host it is an ordinary logged error.
  root.Write("package/scenes/VesperholdScene.json", StartupScene("Elsewhere", true, false));
  EXPECT_EQ(RunWith({}), 0) << err.str();
}

TEST_F(AppRunnerTest, ScriptErrorsFailTheRunOnlyWhenAsked) {
  engine::RegisterEngineComponents();
  engine::RegisterComponent<StartupProbe>()
      .Field("fail", &StartupProbe::fail)
      .Field("scriptError", &StartupProbe::scriptError);
  root.Write("package/scenes/VesperholdScene.json", StartupScene("Probe", false, true));
  EXPECT_EQ(RunWith({}), 0) << err.str();  // logged, and the shell goes on
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(RunWith({"--fail-on-script-error"}), 1);
  EXPECT_EQ(ErrorLine(), "appcradle: 1 script error was logged (--fail-on-script-error)");
  root.Write("package/scenes/VesperholdScene.json", StartupScene("Probe", false, false));
  EXPECT_EQ(RunWith({"--fail-on-script-error"}), 0) << err.str();  // earlier runs' errors do not count
}

TEST_F(AppRunnerTest, SnapshotWritesTheScreenAsTheRunLeftIt) {
  root.Write("package/scenes/Red.json", R"({"objects": [{"name": "Canvas", "ui": true, "components": [
      {"type": "Canvas"}, {"type": "Image", "fields": {"color": "#FF000080"}}]}]})");
  const std::string file = (root.path() / "shots" / "end.png").string();
  ASSERT_EQ(RunWith({"--scene", "Red", "--set", "device.screen=[8,4]", "--snapshot", file}), 0) << err.str();
  std::ifstream in(file, std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::Texture picture(0, 0);
  ASSERT_TRUE(picture.LoadImage(png));
  EXPECT_EQ(picture.width(), 8);
  EXPECT_EQ(picture.height(), 4);
  // Half-transparent red over the black screen, everywhere.
  EXPECT_EQ(picture.GetPixel(0, 0), (engine::Rgba8{128, 0, 0, 255}));
  EXPECT_EQ(picture.GetPixel(7, 3), (engine::Rgba8{128, 0, 0, 255}));

  const std::string blocked = root.Write("a-file", "") + "/end.png";
  EXPECT_EQ(RunWith({"--scene", "Red", "--set", "device.screen=[8,4]", "--snapshot", blocked}), 1);
  EXPECT_EQ(ErrorLine().rfind("appcradle: cannot write the snapshot " + blocked + ": ", 0), 0u) << err.str();
}
