// The window's GPU renderer against the software snapshot, the reference
// picture: the demo's screens drawn both ways in a real (hidden) window on
// a virtual display, per channel within 2 levels on 99.9% of the pixels.
#include "engine/assets/builtin_resources.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/canvas.h"
#include "window_fixture.h"

namespace {
using WindowScreenTest = testsupport::WindowTest;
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

// A frame that changes nothing is not drawn; one that changes one graphic
// draws that part again, and the window shows the same as a full drawing.
TEST_F(WindowScreenTest, OnlyWhatChangedIsDrawnAgain) {
  OpenWindow();
  if (!window) return;
  auto* canvas = engine::SceneObject::Create("Canvas", true);
  canvas->AddComponent<engine::Canvas>();
  auto screen = engine::BuiltinResources::Load<engine::SceneObject>("VHUpdateAskPopup");
  ASSERT_TRUE(screen);
  ASSERT_TRUE(engine::Instantiate(screen.get(), canvas->transform()));
  Step();
  EXPECT_TRUE(window->Present());
  EXPECT_FALSE(window->Present());
  Step();
  EXPECT_FALSE(window->Present());
  const auto graphics = canvas->GetComponentsInChildren<engine::Graphic>();
  ASSERT_GE(graphics.size(), 2u);
  graphics[graphics.size() / 2]->SetColor({0.9f, 0.2f, 0.1f, 0.6f});
  Step();
  EXPECT_TRUE(window->Present());
  EXPECT_FALSE(window->Present());
  ExpectAsTheSnapshot();
}
