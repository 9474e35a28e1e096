// The demo's boot screens as the screen shows them: the loading panel with
// the update prompt over it, on the scene's canvas, drawn at the demo's
// 1920x1080. The picture is the README's (docs/demo-screen.png); with
// APPCRADLE_UPDATE_SNAPSHOTS set it is made again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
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

namespace {

// Puts two built-in screens under one canvas, steps the player once, renders a picture and checks
// it twice: two fixed pixels first, then every pixel against the stored PNG. The fixture has to
// set the current package and configure the platform before the test loads anything. An update run
// replaces the stored picture and skips the full comparison, but only after the two pixel checks
// have passed or been reported.
const std::string kSource = APPCRADLE_SOURCE_DIR;

class DemoScreenTest : public testsupport::PlayerTest {
 protected:
  // The temporary folder is a member, so it already exists when this body passes its path to the
  // platform.
  DemoScreenTest() {
    engine::RegisterUiComponents();
    std::ifstream in(kSource + "/demo/package/settings.json");
    const std::string settings((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::Package::SetCurrent(engine::Package::Open(kSource + "/demo/package", nullptr));
    engine::Platform::Configure(engine::Settings::Parse(settings, "settings.json"),
                                {kSource + "/demo/package", dir.str(), dir.str() + "/cache"});
  }
  // The current package is global state, so it is cleared here rather than left set for the next
  // test in the process.
  ~DemoScreenTest() override { engine::Package::SetCurrent(nullptr); }
  testsupport::TempDir dir;
};

}  // namespace

TEST_F(DemoScreenTest, LoadingPanelAndUpdatePrompt) {
  auto* canvas = engine::SceneObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  // The order matters: the prompt is added second under the same parent, so it is drawn over the
  // loading panel, and the check at the screen's centre (960, 540) expects the prompt's colour.
  for (const char* name : {"VHResourcesLoading", "VHUpdateAskPopup"}) {
    auto screen = engine::BuiltinResources::Load<engine::SceneObject>(name);
    ASSERT_TRUE(screen) << name;
    ASSERT_TRUE(engine::Instantiate(screen.get(), canvas->transform()));
  }
  Step();
  auto picture = engine::Snapshot::Render();
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width(), 1920);
  EXPECT_EQ(picture->GetPixel(40, 40), (engine::Rgba8{0x0a, 0x07, 0x12, 255}));    // the background under the veil
  EXPECT_EQ(picture->GetPixel(960, 540), (engine::Rgba8{0x2a, 0x21, 0x48, 255}));  // the prompt's panel

  const std::string file = kSource + "/docs/demo-screen.png";
  // Setting the variable to any value, even an empty one, selects the update.
  if (std::getenv("APPCRADLE_UPDATE_SNAPSHOTS")) {
    std::ofstream(file, std::ios::binary) << picture->EncodeToPNG();
    return;
  }
  std::ifstream in(file, std::ios::binary);
  engine::Texture expected(0, 0);
  ASSERT_TRUE(expected.LoadImage(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())))
      << file << " (run with APPCRADLE_UPDATE_SNAPSHOTS=1 to make it)";
  // The match is exact, with no tolerance, so a single changed pixel fails the test.
  EXPECT_EQ(expected.GetPixels32(), picture->GetPixels32())
      << "the demo screen differs from " << file << "; if the change is meant, run with APPCRADLE_UPDATE_SNAPSHOTS=1";
}
