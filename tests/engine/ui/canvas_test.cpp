// Root canvases against the device screen: scale factors from a reference
// resolution, the rectangle an overlay or a camera canvas gets, draw order,
// and canvases and cameras loaded from templates.
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/camera.h"
#include "engine/ui/ui_components.h"
#include "engine/ui_rect.h"
#include "near.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

using uitest::ExpectNear;
using uitest::kEps;

// Tests here lay a canvas out by calling UpdateLayout directly, so none has to run the rebuild
// queue. With no overrides the screen is 1920x1080, and the expected numbers rely on that unless a
// test sets another size.
class CanvasTest : public testsupport::PlatformTest {  // a 1920x1080 screen
 protected:
  explicit CanvasTest(const std::vector<std::string>& overrides = {}) : PlatformTest(overrides) {}
  Canvas* MakeCanvas(const char* name = "Canvas") {
    SceneObject* go = SceneObject::Create(name, true);
    return go->AddComponent<Canvas>();
  }
  // Scales against a 1280x720 reference, where a match of 0 takes the width ratio and 1 the height
  // ratio. It ends by laying out, so a caller must set whatever else the layout reads, such as
  // render mode, camera and plane distance, before calling it.
  static void ScaleWithScreen(Canvas* canvas, float match) {
    canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreen;
    canvas->referenceResolution = {1280, 720};
    canvas->heightWeight = match;
    canvas->UpdateLayout();
  }
};

// One screen and match with the factor expected from them; size is the screen divided by that
// factor.
struct ScaleCase {
  int width, height;
  float match;
  float scale;
  Vector2 size;  // the canvas rect, in canvas units
};

class CanvasScaleTest : public CanvasTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(CanvasScaleTest, BlendsTheWidthAndHeightRatiosInLogSpace) {
  const ScaleCase& c = GetParam();
  // The resolution is set before the canvas exists, so the one UpdateLayout in ScaleWithScreen
  // already sees it.
  Screen::SetResolution(c.width, c.height);
  Canvas* canvas = MakeCanvas();
  ScaleWithScreen(canvas, c.match);
  EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-5f);
  const Vector2 size = canvas->sceneObject()->uiRect()->rect().size();
  EXPECT_NEAR(size.x, c.size.x, kEps);
  EXPECT_NEAR(size.y, c.size.y, kEps);
  ExpectNear(canvas->transform()->localScale(), {c.scale, c.scale, c.scale});
}

// The expected factor is widthRatio^(1 - match) * heightRatio^match. For 2400x1080 at 0.5 that is
// sqrt(1.875 * 1.5) = 1.67705, where a plain average would give 1.6875; the rect is then 2400 /
// 1.67705 = 1431.08 by 643.99. In portrait sqrt(0.84375 * 2.66667) is 1.5 again, but the rect is
// 720x1280.
INSTANTIATE_TEST_SUITE_P(
    Screens, CanvasScaleTest,
    ::testing::Values(
        // the reference's own aspect: every match gives 1.5
        ScaleCase{1920, 1080, 0.f, 1.5f, {1280, 720}}, ScaleCase{1920, 1080, 0.5f, 1.5f, {1280, 720}},
        ScaleCase{1920, 1080, 1.f, 1.5f, {1280, 720}},
        // wider: width ratio 1.875, height ratio 1.5
        ScaleCase{2400, 1080, 0.f, 1.875f, {1280, 576}},
        ScaleCase{2400, 1080, 0.5f, 1.6770510f, {1431.0835f, 643.9876f}}, ScaleCase{2400, 1080, 1.f, 1.5f, {1600, 720}},
        // portrait: 0.84375 and 2.6666..
        ScaleCase{1080, 1920, 0.5f, 1.5f, {720, 1280}},
        // out-of-range matches are held to 0..1
        ScaleCase{2400, 1080, -2.f, 1.875f, {1280, 576}}, ScaleCase{2400, 1080, 7.f, 1.5f, {1600, 720}}));

class PortraitDeviceCanvasTest : public CanvasTest {
 protected:
  // The size goes in as a device profile override at construction, so this test needs no
  // Screen::SetResolution.
  PortraitDeviceCanvasTest() : CanvasTest({"device.screen=[1080, 2400]"}) {}
};

TEST_F(PortraitDeviceCanvasTest, TheScreenComesFromTheDeviceProfile) {
  Canvas* canvas = MakeCanvas();
  ScaleWithScreen(canvas, 1);  // by height: 2400 / 720
  EXPECT_NEAR(canvas->scaleFactor(), 2400.f / 720.f, 1e-5f);
  // The height fills the reference exactly and the width gets what is left: 1080 / 3.3333 = 324
  // units. Scaled back up, the top-right corner lies at 1080x2400 pixels.
  const Vector2 size = canvas->sceneObject()->uiRect()->rect().size();
  EXPECT_NEAR(size.x, 324, kEps);
  EXPECT_NEAR(size.y, 720, kEps);
  Vector3 corners[4];
  canvas->sceneObject()->uiRect()->GetWorldCorners(corners);
  ExpectNear(corners[2], {1080, 2400, 0});
}

TEST_F(CanvasTest, AnOverlayCoversTheScreenInPixels) {
  Canvas* canvas = MakeCanvas();
  ScaleWithScreen(canvas, 0.5f);
  UiRect* root = canvas->sceneObject()->uiRect();
  Vector3 corners[4];
  root->GetWorldCorners(corners);
  ExpectNear(corners[0], {0, 0, 0}, "bottom-left");
  ExpectNear(corners[1], {0, 1080, 0}, "top-left");
  ExpectNear(corners[2], {1920, 1080, 0}, "top-right");
  ExpectNear(corners[3], {1920, 0, 0}, "bottom-right");

  // A child stretched over the canvas has the reference size; one pinned to
  // the top-right corner is scaled with it.
  SceneObject* full = SceneObject::Create("Full", true);
  full->transform()->SetParent(root, false);
  UiRect* f = full->uiRect();
  // With anchors at opposite corners and no size delta the child takes its parent's rect, in
  // canvas units and not in pixels.
  f->SetAnchorMin({0, 0});
  f->SetAnchorMax({1, 1});
  f->SetSizeDelta({0, 0});
  EXPECT_EQ(f->rect().size(), (Vector2{1280, 720}));
  SceneObject* badge = SceneObject::Create("Badge", true);
  badge->transform()->SetParent(root, false);
  UiRect* b = badge->uiRect();
  b->SetAnchorMin({1, 1});
  b->SetAnchorMax({1, 1});
  // The pivot sits on the anchored corner, so the box extends down and left from it. Its 100 units
  // are 150 pixels at factor 1.5, hence 1920 - 150 = 1770 and 1080 - 150 = 930.
  b->SetPivot({1, 1});
  b->SetSizeDelta({100, 100});
  b->GetWorldCorners(corners);
  ExpectNear(corners[0], {1770, 930, 0});
  ExpectNear(corners[2], {1920, 1080, 0});
}

TEST_F(CanvasTest, AConstantFactorIgnoresTheReferenceAndRefusesNonsense) {
  Canvas* canvas = MakeCanvas();
  canvas->referenceResolution = {1280, 720};
  canvas->SetScaleFactor(2);
  // Zero, negative and NaN factors are dropped and the 2 set before stays, which leaves a rect of
  // 1920 / 2 by 1080 / 2.
  for (float bad : {0.f, -1.f, std::nanf("")}) canvas->SetScaleFactor(bad);
  canvas->UpdateLayout();
  EXPECT_EQ(canvas->scaleFactor(), 2.f);
  EXPECT_EQ(canvas->sceneObject()->uiRect()->rect().size(), (Vector2{960, 540}));
  // A bad reference under ScaleWithScreen falls back to 1.
  canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreen;
  // A zero reference width would make the width ratio a division by zero. The factor is read
  // without another UpdateLayout, so scaleFactor() has to follow the current fields.
  canvas->referenceResolution = {0, 720};
  EXPECT_EQ(canvas->scaleFactor(), 1.f);
}

TEST_F(CanvasTest, ACameraCanvasFillsTheCamerasViewAtThePlaneDistance) {
  SceneObject* eye = SceneObject::Create("Camera");
  eye->transform()->SetPosition({3, 2, -10});
  Camera* camera = eye->AddComponent<Camera>();
  // This is half the view's height: the camera sees 10 world units, y from -3 to 7 around its own
  // y of 2.
  camera->orthographicSize = 5;
  Canvas* canvas = MakeCanvas();
  canvas->renderMode = Canvas::RenderMode::OnCamera;
  canvas->worldCamera = camera;
  canvas->planeDistance = 10;
  ScaleWithScreen(canvas, 0.5f);

  UiRect* root = canvas->sceneObject()->uiRect();
  EXPECT_EQ(canvas->eventCamera(), camera);
  EXPECT_EQ(root->rect().size(), (Vector2{1280, 720}));
  ExpectNear(root->position(), {3, 2, 0});
  // 10 world units over 1080 pixels, times 1.5 pixels per canvas unit, is about 0.01389. The 1280
  // units then span 17.78 world units, the view's full width of 10 * 16 / 9.
  const float s = 1.5f * 10.f / 1080.f;  // factor x world units per pixel
  ExpectNear(root->localScale(), {s, s, s});
  Vector3 corners[4];
  root->GetWorldCorners(corners);
  ExpectNear(corners[0], {3 - 5 * 16.f / 9.f, -3, 0});
  ExpectNear(corners[2], {3 + 5 * 16.f / 9.f, 7, 0});

  // Without its camera it is an overlay again.
  eye->SetActive(false);
  canvas->UpdateLayout();
  EXPECT_EQ(canvas->eventCamera(), nullptr);
  // The root is placed in pixels again, at the centre of the screen.
  ExpectNear(root->position(), {960, 540, 0});
}

TEST_F(CanvasTest, OnlyRootCanvasesAreDrivenAndDrawOrderPutsOverlaysOnTop) {
  Canvas* hud = MakeCanvas("Hud");
  hud->sortingOrder = 5;
  Canvas* popups = MakeCanvas("Popups");
  popups->sortingOrder = 1;
  SceneObject* eye = SceneObject::Create("Camera");
  eye->AddComponent<Camera>()->depth = 3;
  Canvas* world = MakeCanvas("World");
  world->renderMode = Canvas::RenderMode::OnCamera;
  world->worldCamera = eye->GetComponent<Camera>();
  world->sortingOrder = 99;
  SceneObject* inner = SceneObject::Create("Inner", true);
  inner->transform()->SetParent(hud->transform(), false);
  UiRect* innerRect = inner->uiRect();
  innerRect->SetSizeDelta({10, 20});
  Canvas* nested = inner->AddComponent<Canvas>();

  EXPECT_FALSE(nested->isRootCanvas());
  EXPECT_EQ(nested->rootCanvas(), hud);
  nested->UpdateLayout();
  EXPECT_EQ(innerRect->sizeDelta(), (Vector2{10, 20}));  // left to its parent's layout

  std::vector<std::string> order;
  // Camera canvases come before overlays whatever their sorting order, so World is first despite
  // its 99; the overlays follow in ascending order, 1 before 5. The nested canvas is left out
  // because it is no root.
  for (Canvas* c : Canvas::RootCanvasesInDrawOrder()) order.push_back(c->sceneObject()->name);
  EXPECT_EQ(order, (std::vector<std::string>{"World", "Popups", "Hud"}));
  popups->SetEnabled(false);
  // Of the four canvases made, the disabled one drops out while the nested one still counts.
  EXPECT_EQ(Canvas::allCanvases().size(), 3u);
}

TEST_F(CanvasTest, CanvasAndCameraFieldsLoadFromATemplate) {
  RegisterUiComponents();
  constexpr const char* kScene = R"({"name": "Root", "children": [
    {"name": "Eye", "components": [
      {"type": "Camera", "fields": {"orthographicSize": 6, "depth": -1, "cullingMask": 33}}]},
    {"name": "Canvas", "ui": true, "components": [
      {"type": "Canvas", "fields": {"renderMode": "OnCamera", "worldCamera": {"ref": "Eye", "component": "Camera"},
        "planeDistance": 50, "sortingOrder": 4, "scaleMode": "ScaleWithScreen",
        "referenceResolution": [1280, 720], "heightWeight": 0.5}}]}]})";
  std::string error;
  auto prefab = LoadObjectTemplate(kScene, "Root", &error);
  ASSERT_TRUE(prefab) << error;
  SceneObject* root = Instantiate(prefab.get());
  ASSERT_NE(root, nullptr);
  auto* camera = root->transform()->Find("Eye")->sceneObject()->GetComponent<Camera>();
  auto* canvas = root->transform()->Find("Canvas")->sceneObject()->GetComponent<Canvas>();
  ASSERT_TRUE(camera && canvas);
  EXPECT_EQ(camera->orthographicSize, 6.f);
  EXPECT_EQ(camera->depth, -1.f);
  EXPECT_EQ(camera->cullingMask, 33);
  EXPECT_EQ(canvas->renderMode, Canvas::RenderMode::OnCamera);
  EXPECT_EQ(canvas->worldCamera.Get(), camera);  // remapped into the copy
  EXPECT_EQ(canvas->planeDistance, 50.f);
  EXPECT_EQ(canvas->sortingOrder, 4);
  EXPECT_EQ(canvas->referenceResolution, (Vector2{1280, 720}));
  // Both ratios are 1.5 on the fixture's screen, so this checks the loaded mode and reference but
  // would pass with another match value.
  EXPECT_NEAR(canvas->scaleFactor(), 1.5f, 1e-5f);

  // An unknown enum name fails the whole load instead of leaving a default in place, and the error
  // has to name the field.
  auto bad = LoadObjectTemplate(
      R"({"name": "B", "components": [{"type": "Canvas", "fields": {"renderMode": "Sideways"}}]})", "B", &error);
  EXPECT_FALSE(bad);
  EXPECT_NE(error.find("renderMode"), std::string::npos) << error;
}

}  // namespace
