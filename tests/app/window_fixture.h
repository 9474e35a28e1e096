/*
 * Opens a hidden window on its own virtual display and compares what it draws with the engine's
 * snapshot renderer. The constructor prepares only the components, the package and the platform,
 * so a test has to call OpenWindow itself. It then has to check that the window is set, because a
 * skip or failed assertion inside a helper returns from the helper alone.
 */
#pragma once
// A hidden window on a virtual display over the demo package's settings,
// for tests of what the window draws and what its events become.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/assets/package.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/ui_components.h"
#include "support/test_player.h"
#include "window/desktop_window.h"
#include "window_picture.h"
#include "xvfb_display.h"

namespace testsupport {

inline const std::string kWindowSource = APPCRADLE_SOURCE_DIR;

class WindowTest : public testsupport::PlayerTest {
 protected:
  WindowTest() {
    engine::RegisterUiComponents();
    std::ifstream in(kWindowSource + "/demo/package/settings.json");
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Package::SetCurrent(engine::Package::Open(kWindowSource + "/demo/package", nullptr));
    engine::Platform::Configure(engine::Settings::Parse(settings, "settings.json"),
                                {kWindowSource + "/demo/package", dir.str(), dir.str() + "/cache"});
  }
  // The window goes before the display it is shown on, and both go before the package is cleared.
  ~WindowTest() override {
    window.reset();
    display.reset();
    engine::Package::SetCurrent(nullptr);
  }

  // No window: the test is skipped (no Xvfb) or failed.
  void OpenWindow() {
    std::string why;
    bool missing = false;
    // The display is larger than the 1920x1080 window, so the window fits on it whole.
    display = testsupport::XvfbDisplay::Start(2200, 1300, &why, &missing);
    if (!display) {
      // Only a missing Xvfb skips the test; a display that fails to start for another reason fails
      // it.
      if (missing) GTEST_SKIP() << why;
      FAIL() << why;
    }
    window::WindowOptions options;
    options.title = "window test";
    options.screenWidth = 1920;
    options.screenHeight = 1080;
    options.vsync = false;
    options.hidden = true;
    window = window::DesktopWindow::Open(options, &why);
    ASSERT_TRUE(window) << why;
  }

  void ExpectAsTheSnapshot() {
    auto drawn = window->ReadBack();
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->width(), 1920);
    ASSERT_EQ(drawn->height(), 1080);
    // Rendered at the size read back, so both pictures can be compared pixel by pixel.
    auto reference = engine::Snapshot::Render(drawn->width(), drawn->height());
    ASSERT_TRUE(reference);
    const auto d = testsupport::Compare(*drawn, *reference, 2);
    ASSERT_TRUE(d.sameSize);
    // A share of 0.999 lets about 2,073 of the 2,073,600 pixels fall outside the tolerance.
    EXPECT_GE(d.closeShare, 0.999) << d.Describe();
    std::cout << "GPU against the snapshot: " << d.Describe() << "\n";
  }

  // Declared first, so it is destroyed last, after the display and the window.
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::XvfbDisplay> display;
  std::unique_ptr<window::DesktopWindow> window;
};

}  // namespace testsupport
