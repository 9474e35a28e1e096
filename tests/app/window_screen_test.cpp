// The window's GPU renderer against the software snapshot, the reference
// picture: the demo's screens drawn both ways in a real (hidden) window on
// a virtual display, per channel within 2 levels on 99.9% of the pixels.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/canvas.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/ui_components.h"
#include "support/test_player.h"
#include "window/desktop_window.h"
#include "window_picture.h"
#include "xvfb_display.h"

namespace {

const std::string kSource = APPCRADLE_SOURCE_DIR;

class WindowScreenTest : public testsupport::PlayerTest {
 protected:
  WindowScreenTest() {
    engine::RegisterUiComponents();
    std::ifstream in(kSource + "/demo/package/settings.json");
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Package::SetCurrent(engine::Package::Open(kSource + "/demo/package", nullptr));
    engine::Platform::Configure(engine::Settings::Parse(settings, "settings.json"),
                                {kSource + "/demo/package", dir.str(), dir.str() + "/cache"});
  }
  ~WindowScreenTest() override {
    window.reset();
    display.reset();
    engine::Package::SetCurrent(nullptr);
  }

  // No window: the test is skipped (no Xvfb) or failed.
  void OpenWindow() {
    std::string why;
    bool missing = false;
    display = testsupport::XvfbDisplay::Start(2200, 1300, &why, &missing);
    if (!display) {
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
    auto reference = engine::Snapshot::Render(drawn->width(), drawn->height());
    ASSERT_TRUE(reference);
    const auto d = testsupport::Compare(*drawn, *reference, 2);
    ASSERT_TRUE(d.sameSize);
    EXPECT_GE(d.closeShare, 0.999) << d.Describe();
    std::cout << "GPU against the snapshot: " << d.Describe() << "\n";
  }

  testsupport::TempDir dir;
  std::unique_ptr<testsupport::XvfbDisplay> display;
  std::unique_ptr<window::DesktopWindow> window;
};

}  // namespace

TEST_F(WindowScreenTest, LoadingPanelAndUpdatePrompt) {
  OpenWindow();
  if (!window) return;
  auto* canvas = engine::SceneObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  for (const char* name : {"VHResourcesLoading", "VHUpdateAskPopup"}) {
    auto screen = engine::BuiltinResources::Load<engine::SceneObject>(name);
    ASSERT_TRUE(screen) << name;
    ASSERT_TRUE(engine::Instantiate(screen.get(), canvas->transform()));
  }
  Step();
  ExpectAsTheSnapshot();
  EXPECT_EQ(window->ReadBack()->GetPixel(960, 540), (engine::Rgba8{0x2a, 0x21, 0x48, 255}));  // the prompt's panel
}
