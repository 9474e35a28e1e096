// The demo in a real window on a virtual display: the test clicks the
// controls panel's Play button by pushing mouse events to the window (as
// the window system would deliver them), the panel's Lua table receives
// the click, and the window's picture read back at the end matches the
// software snapshot of the same screen.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "app/app_runner.h"
#include "app/command_line.h"
#include "app/window_session.h"
#include "engine/device/settings.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "support/test_player.h"
#include "demo_server.h"
#include "tools/devserver/dev_server.h"
#include "window_picture.h"
#include "xvfb_display.h"

namespace {

const std::string kSource = APPCRADLE_SOURCE_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Waits for the script's file naming a screen point, then clicks there
// through the window's event queue: a move, a press, and a release a
// little later. The window shows the 1920x1080 screen at its own size.
void ClickWhenReady(const std::string& readyFile, const std::atomic<bool>& stop) {
  using namespace std::chrono_literals;
  while (!stop && !std::filesystem::exists(readyFile)) std::this_thread::sleep_for(10ms);
  // The run can end before the script has named a point; then there is no window to click in and
  // the thread just ends.
  if (stop) return;
  std::istringstream point(ReadFile(readyFile));
  int x = 0, y = 0;
  point >> x >> y;
  // The script counts y up from the bottom, so its y 100 becomes window row 1080 - 1 - 100 = 979.
  const int wx = x, wy = 1080 - 1 - y;  // window rows run down from the top
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = wx, event.motion.y = wy;
  SDL_PushEvent(&event);
  // SDL_Event is a union: cleared, so that nothing of the motion event is read as a button field.
  event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  event.button.clicks = 1;
  event.button.x = wx, event.button.y = wy;
  SDL_PushEvent(&event);
  std::this_thread::sleep_for(100ms);
  // The release reuses the press event, so button, position and click count stay the same; only
  // the type and the state change.
  event.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

}  // namespace

TEST(WindowRunTest, PlayClickedThroughTheWindowAndThePictureMatchesTheSnapshot) {
  std::string why;
  bool missing = false;
  auto display = testsupport::XvfbDisplay::Start(2200, 1300, &why, &missing);
  // Only a missing Xvfb skips the test; one that is installed but does not start fails it.
  if (!display && missing) GTEST_SKIP() << why;
  ASSERT_TRUE(display) << why;

  testsupport::TempDir root;
  auto server = testsupport::StartDemoServer(kSource, root.str() + "/certs", false, &why);
  ASSERT_TRUE(server) << why;

  const std::string ready = root.str() + "/ready";
  // Set before the clicker thread starts and cleared after it is joined, so the environment is not
  // changed by this test while that thread runs.
  setenv("APPCRADLE_WINDOW_TEST_READY", ready.c_str(), 1);
  std::atomic<bool> stop{false};
  // app::Run keeps this thread busy until the run ends, so the click has to come from a second
  // one. The path is copied into the thread, but `stop` is shared by reference and must outlive
  // it.
  std::thread clicker(ClickWhenReady, ready, std::cref(stop));
  const std::string windowPicture = root.str() + "/window.png";
  std::ostringstream out, err;
  int code = -1;
  {
    engine::LogCapture log;
    code = app::Run({"--package", kSource + "/demo/package", "--data", root.str() + "/data", "--window", "--mute",
                     "--seconds", "90", "--seed", "7", "--update", "accept", "--script",
                     kSource + "/tests/app/window_click.lua", "--snapshot", windowPicture, "--server", server->url(),
                     "--channel", server->channelUrl(), "--ca", server->caFile()},
                    {"", root.str(), false, false}, out, err);
    // Set before join(): if the ready file never appeared, the clicker would otherwise wait for it
    // forever.
    stop = true;
    clicker.join();
    const auto texts = log.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "window test: the panel received: click on Play"), texts.end());
  }
  server->Stop();
  unsetenv("APPCRADLE_WINDOW_TEST_READY");
  // Checked only now, with the thread joined, the server stopped and the variable cleared: a
  // failed ASSERT leaves the test at once, and destroying a thread that is still joinable ends the
  // whole process.
  ASSERT_EQ(code, 0) << err.str();

  engine::Texture drawn(0, 0), reference(0, 0);
  ASSERT_TRUE(drawn.LoadImage(ReadFile(windowPicture))) << windowPicture;
  // The reference picture is looked for under the run's --data folder, apart from the window's own
  // picture, which went to the --snapshot path.
  const std::string software = root.str() + "/data/appcradle/shots/window-test.png";
  ASSERT_TRUE(reference.LoadImage(ReadFile(software))) << software;
  ASSERT_EQ(drawn.width(), 1920);
  const auto d = testsupport::Compare(drawn, reference, 2);
  // Of 1920 x 1080 = 2073600 pixels, at most 2073 may be off by more than 2 levels in some
  // channel.
  EXPECT_GE(d.closeShare, 0.999) << d.Describe();
  std::cout << "GPU against the snapshot: " << d.Describe() << "\n";
}

TEST(WindowRunTest, WithoutADisplayTheWindowIsAStartUpError) {
  // No display of any kind for this run.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Copied before the variables are removed, as getenv's pointers need not stay valid after that.
  // Later the pointers are only tested for null, which tells a variable that was not set from one
  // that was empty.
  const std::string oldDisplay = display ? display : "", oldWayland = wayland ? wayland : "";
  // SDL can open a window through X11 or through Wayland, so both variables have to go.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testsupport::TempDir root;
  std::ostringstream out, err;
  const int code = app::Run({"--package", kSource + "/demo/package", "--data", root.str(), "--window", "--frames", "1"},
                            {"", root.str(), false, false}, out, err);
  if (display) setenv("DISPLAY", oldDisplay.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", oldWayland.c_str(), 1);
  EXPECT_EQ(code, 2);
  const std::string text = err.str();
  // rfind from position 0 can match only at the very start, which makes this a prefix test; the
  // count below then holds the message to a single line.
  EXPECT_EQ(text.rfind("appcradle: --window: no display to open a window on", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}

// Closing the window ends the run as Application.Quit() would: the usual
// shut-down, and a script still waiting is reported as unfinished.
TEST(WindowRunTest, ClosingTheWindowQuits) {
  std::string why;
  bool missing = false;
  auto display = testsupport::XvfbDisplay::Start(2200, 1300, &why, &missing);
  if (!display && missing) GTEST_SKIP() << why;
  ASSERT_TRUE(display) << why;
  testsupport::TempDir root;
  const std::string ready = root.str() + "/ready", script = root.str() + "/wait.lua";
  // Creating the file tells the closer thread that the script is running; the long wait after it
  // keeps the script unfinished when the window closes. The temporary stream is closed at the end
  // of this statement, so the script is complete on disk before the run reads it.
  std::ofstream(script) << "local f = assert(io.open('" << ready << "', 'w')); f:close()\n"
                        << "Automation.WaitSeconds(60)\n";
  std::atomic<bool> stop{false};
  std::thread closer([&] {
    while (!stop && !std::filesystem::exists(ready)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stop) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  std::ostringstream out, err;
  const auto start = std::chrono::steady_clock::now();
  int code = -1;
  {
    engine::LogCapture log;
    code = app::Run({"--package", kSource + "/demo/package", "--data", root.str() + "/data", "--window", "--mute",
                     "--seconds", "50", "--update", "skip", "--script", script},
                    {"", root.str(), false, false}, out, err);
    stop = true;
    closer.join();
    const auto texts = log.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "~GameManager was destroyed"), texts.end());
  }
  // The script waits 60 seconds and the run is given 50, so a run that ignored the quit event and
  // went its full length would miss this limit of 40.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.str().find("before the script finished"), std::string::npos) << err.str();
}

TEST(WindowChoiceTest, SettingsAndTheCommandLine) {
  // Puts the arguments a case does not care about in front of its own, then lets the parsed
  // command line and the settings text decide together, without opening a window.
  auto choose = [](std::vector<std::string> args, const std::string& json) {
    std::vector<std::string> all = {"--package", "p", "--data", "/d"};
    all.insert(all.end(), args.begin(), args.end());
    return app::ChooseWindow(app::ParseCommandLine(all, {}), engine::Settings::Parse(json, "settings.json"));
  };
  // The "app" object is left open, so that a case can add keys to it or close it: "{" + app + "}}"
  // closes first "app", then the whole settings object.
  const std::string app = R"("app": {"package_name": "com.example.game")";
  auto plain = choose({}, "{" + app + "}}");
  EXPECT_FALSE(plain.open);
  EXPECT_TRUE(plain.vsync);
  // Without a "name" the package name serves as the title.
  EXPECT_EQ(plain.title, "com.example.game");
  auto opened = choose({}, "{" + app + R"(, "name": "Vesperhold"}, "window": {"open": true, "mute": true}})");
  EXPECT_TRUE(opened.open);
  EXPECT_TRUE(opened.mute);
  EXPECT_EQ(opened.title, "Vesperhold");
  auto paced = choose({"--window", "--fps", "30"}, "{" + app + R"(}, "window": {"fps": 50}})");
  EXPECT_TRUE(paced.open);
  EXPECT_EQ(paced.fps, 30);  // the command line wins
  // A chosen frame rate turns vsync off, and so does --fast below.
  EXPECT_FALSE(paced.vsync);
  EXPECT_FALSE(choose({"--fast"}, "{" + app + "}}").vsync);
  EXPECT_THROW(choose({}, "{" + app + R"(}, "window": {"fps": -1}})"), engine::SettingsError);
}
