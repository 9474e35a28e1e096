// Screen points against UI rectangles: plain, rotated and scaled ones on an
// overlay, and ones on a canvas seen through a camera.
#include "engine/ui/screen_point.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// A 200x100 rect centred on a 1920x1080 overlay (canvas factor 1).
class ScreenPointTest : public testsupport::PlatformTest {
 protected:
  ScreenPointTest() {
    canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>();
    SceneObject* go = SceneObject::Create("Box", true);
    go->transform()->SetParent(canvas->transform(), false);
    box = go->uiRect();
    box->SetSizeDelta({200, 100});
  }
  bool Inside(float x, float y, const Camera* camera = nullptr) const {
    return ScreenPoint::RectangleContains(*box, {x, y}, camera);
  }
  Vector2 Local(float x, float y, const Camera* camera = nullptr) const {
    Vector2 local{-1e9f, -1e9f};
    EXPECT_TRUE(ScreenPoint::ToLocalPointInRectangle(*box, {x, y}, camera, &local));
    return local;
  }
  Canvas* canvas = nullptr;
  UiRect* box = nullptr;
};

struct PointCase {
  float x, y;
  bool inside;
};

TEST_F(ScreenPointTest, PlainRectCountsItsLeftAndBottomEdges) {
  EXPECT_EQ(Local(960, 540), (Vector2{0, 0}));
  EXPECT_EQ(Local(1000, 500), (Vector2{40, -40}));
  for (const auto& c : {PointCase{860, 490, true}, PointCase{1059.9f, 589.9f, true}, PointCase{1060, 540, false},
                        PointCase{960, 590, false}, PointCase{859, 540, false}}) {
    EXPECT_EQ(Inside(c.x, c.y), c.inside) << c.x << ", " << c.y;
  }
}

TEST_F(ScreenPointTest, RotatedAndScaledRectsAreReadInTheirOwnSpace) {
  box->SetLocalEulerAngles({0, 0, 90});  // now 100 wide and 200 high on the screen
  EXPECT_NEAR(Local(1000, 630).x, 90, 1e-3f);
  EXPECT_NEAR(Local(1000, 630).y, -40, 1e-3f);
  for (const auto& c : {PointCase{1000, 630, true}, PointCase{1020, 540, false}, PointCase{960, 400, false},
                        PointCase{940, 450, true}}) {
    EXPECT_EQ(Inside(c.x, c.y), c.inside) << "rotated " << c.x << ", " << c.y;
  }

  box->SetLocalEulerAngles({0, 0, 0});
  box->SetLocalScale({2, 0.5f, 1});  // 400 wide, 50 high
  EXPECT_NEAR(Local(1110, 560).x, 75, 1e-3f);
  EXPECT_NEAR(Local(1110, 560).y, 40, 1e-3f);
  for (const auto& c : {PointCase{1110, 560, true}, PointCase{1110, 570, false}, PointCase{770, 540, true},
                        PointCase{1170, 540, false}}) {
    EXPECT_EQ(Inside(c.x, c.y), c.inside) << "scaled " << c.x << ", " << c.y;
  }

  // Edge-on to the screen there is no point on it.
  box->SetLocalScale({1, 1, 1});
  box->SetLocalEulerAngles({0, 90, 0});
  Vector2 local;
  EXPECT_FALSE(ScreenPoint::ToLocalPointInRectangle(*box, {960, 540}, nullptr, &local));
  EXPECT_FALSE(Inside(960, 540));
}

TEST_F(ScreenPointTest, ACameraCanvasIsReadThroughItsCamera) {
  SceneObject* eye = SceneObject::Create("Eye");
  eye->transform()->SetPosition({10, 5, -10});
  Camera* camera = eye->AddComponent<Camera>();
  camera->orthographicSize = 5;
  canvas->renderMode = Canvas::RenderMode::OnCamera;
  canvas->worldCamera = camera;
  canvas->planeDistance = 10;
  canvas->UpdateLayout();
  ASSERT_EQ(canvas->eventCamera(), camera);

  // One canvas unit is one screen pixel, wherever the camera stands.
  EXPECT_NEAR(Local(1000, 500, camera).x, 40, 1e-2f);
  EXPECT_NEAR(Local(1000, 500, camera).y, -40, 1e-2f);
  EXPECT_TRUE(Inside(861, 491, camera));
  EXPECT_FALSE(Inside(1061, 540, camera));
  // Read as an overlay, the same screen point misses the world-sized rect.
  EXPECT_FALSE(Inside(960, 540));

  Vector3 world;
  ASSERT_TRUE(ScreenPoint::ToWorldPointInRectangle(*box, {1068, 648}, camera, &world));
  EXPECT_NEAR(world.x, 11, 1e-3f);
  EXPECT_NEAR(world.y, 6, 1e-3f);
  EXPECT_NEAR(world.z, 0, 1e-3f);
  const Vector2 back = ScreenPoint::FromWorldPoint(camera, world);
  EXPECT_NEAR(back.x, 1068, 1e-2f);
  EXPECT_NEAR(back.y, 648, 1e-2f);
  EXPECT_EQ(ScreenPoint::FromWorldPoint(nullptr, {3, 4, 5}), (Vector2{3, 4}));
}

}  // namespace
