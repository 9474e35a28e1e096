// The window's GPU renderer against the software snapshot, the reference
// picture: the demo's screens drawn both ways in a real (hidden) window on
// a virtual display, per channel within 2 levels on 99.9% of the pixels.
#include "engine/assets/builtin_resources.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphics/drawing_features.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/render_texture.h"
#include "engine/ui_rect.h"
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

namespace {

// An image centred at `position` (from the parent's centre).
template <class T = engine::Image>
T* AddGraphic(engine::Component* parent, const char* name, engine::Vector2 position, engine::Vector2 size,
              engine::Color color) {
  auto* go = engine::SceneObject::Create(name, true);
  go->transform()->SetParent(parent->transform(), false);
  auto* graphic = go->AddComponent<T>();
  graphic->uiRect()->SetAnchoredPosition(position);
  graphic->uiRect()->SetSizeDelta(size);
  graphic->SetColor(color);
  return graphic;
}

engine::Canvas* MakeCanvas(const char* name) { return engine::SceneObject::Create(name, true)->AddComponent<engine::Canvas>(); }

}  // namespace

// What the snapshot's rules cover, each drawn both ways: textures sampled
// at a slant and scaled, translucent layers, the grey material, both kinds
// of mask, a camera's render texture shown on the screen, a canvas group's
// fading.
TEST_F(WindowScreenTest, EveryDrawingRuleAsTheSnapshot) {
  OpenWindow();
  if (!window) return;
  engine::DrawingFeatures grey;
  grey.grey = true;
  engine::DrawingFeatureRegistry::Declare("Test/Grey", grey);
  auto quarters = std::make_shared<engine::Texture>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      quarters->SetPixel(x, y, x < 2 ? (y < 2 ? engine::Rgba8{255, 0, 0, 255} : engine::Rgba8{0, 0, 255, 200})
                                     : (y < 2 ? engine::Rgba8{0, 255, 0, 255} : engine::Rgba8{255, 255, 255, 90}));
  auto target = engine::RenderTexture::Create(96, 64, "boss");
  auto* eye = engine::SceneObject::Create("eye", true)->AddComponent<engine::Camera>();
  eye->transform()->SetPosition({-5000, 0, 0});
  eye->SetTargetTexture(target);
  auto* stage = MakeCanvas("stage");
  stage->renderMode = engine::Canvas::RenderMode::OnCamera;
  stage->worldCamera = eye;
  AddGraphic(stage, "boss", {0, 0}, {96, 64}, {1, 0.5f, 0, 1});
  AddGraphic(stage, "eye", {10, 5}, {30, 20}, {0, 0.3f, 1, 0.7f});

  auto* canvas = MakeCanvas("canvas");
  AddGraphic(canvas, "background", {0, 0}, {1920, 1080}, {0.1f, 0.12f, 0.2f, 1});
  auto* tilted = AddGraphic(canvas, "tilted", {-600, 200}, {300, 300}, engine::Color::white());
  tilted->SetSprite(engine::Sprite::Create(quarters, engine::Rect{0, 0, 4, 4}));
  tilted->transform()->SetLocalEulerAngles({0, 0, 30});
  auto* greyed = AddGraphic(canvas, "greyed", {-200, 200}, {250, 250}, engine::Color::white());
  greyed->SetSprite(engine::Sprite::Create(quarters, engine::Rect{0, 0, 4, 4}));
  greyed->SetMaterial(std::make_shared<engine::Material>("Test/Grey", "uigrey"));
  AddGraphic(canvas, "veil", {-300, 150}, {500, 120}, {1, 0, 0.5f, 0.4f});
  auto* viewport = AddGraphic(canvas, "viewport", {300, 200}, {300, 200}, {0.2f, 0.2f, 0.2f, 1});
  viewport->sceneObject()->AddComponent<engine::RectMask>();
  AddGraphic(viewport, "content", {0, 0}, {800, 90}, {0.9f, 0.8f, 0.1f, 1});
  auto* frame = AddGraphic(canvas, "frame", {700, 200}, {300, 200}, {0, 1, 0, 1});
  frame->sceneObject()->AddComponent<engine::Mask>()->SetShowMaskGraphic(false);
  AddGraphic(frame, "inside", {80, 60}, {300, 200}, {0.3f, 0.4f, 1, 0.8f});
  auto* shown = AddGraphic<engine::RawImage>(canvas, "shown", {-500, -250}, {480, 320}, engine::Color::white());
  shown->SetTexture(target);
  auto* faded = AddGraphic(canvas, "faded", {300, -250}, {400, 300}, {1, 1, 1, 1});
  faded->sceneObject()->AddComponent<engine::CanvasGroup>()->alpha = 0.35f;
  AddGraphic(faded, "child", {50, 50}, {200, 100}, {0, 0.8f, 0.4f, 1});
  Step();
  ExpectAsTheSnapshot();
  engine::DrawingFeatureRegistry::Clear();
}
