// Canvases, cameras and screen points as scripts see them.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/render_texture.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// A 1920x1080 screen; an overlay canvas "Canvas" with a 200x100 "Box" in
// its middle, and a camera "Eye" at (10, 5, -10) tagged as the main one.
class CanvasLuaTest : public luatest::LuaFixture<testsupport::PlatformTest> {
 protected:
  // The engine's classes are opened before any script runs. Around the screen's middle at (960,
  // 540), the Box covers x from 860 to 1060 and y from 490 to 590, and the tests choose their
  // points from these edges.
  CanvasLuaTest() {
    lua::OpenEngineView(lua);
    canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>();
    SceneObject* box = SceneObject::Create("Box", true);
    // Makes the box a child of the canvas, which is why scripts find it as "Canvas/Box".
    box->transform()->SetParent(canvas->transform(), false);
    box->uiRect()->SetSizeDelta({200, 100});
    SceneObject* eye = SceneObject::Create("Eye");
    // Camera.main finds the camera by this tag.
    eye->tag = "MainCamera";
    eye->transform()->SetPosition({10, 5, -10});
    camera = eye->AddComponent<Camera>();
  }
  Canvas* canvas = nullptr;
  Camera* camera = nullptr;
};

TEST_F(CanvasLuaTest, CanvasSettingsAndTheFactorInUse) {
  // Both axes give the same ratio, 1920 / 1280 = 1080 / 720 = 1.5, so the factor is 1.5 whatever
  // the height weight. After the change to FixedPixels the factor is the one assigned, 2.
  Run(R"lua(
    local canvas = SceneObject.Find("Canvas"):GetComponent("Canvas")
    assert(canvas.renderMode == Canvas.RenderMode.Overlay and canvas.isRootCanvas)
    canvas.scaleMode = Canvas.ScaleMode.ScaleWithScreen
    canvas.referenceResolution = {x = 1280, y = 720}
    canvas.heightWeight = 0.5
    canvas.sortingOrder = 7
    assert(math.abs(canvas.scaleFactor - 1.5) < 1e-6, canvas.scaleFactor)
    canvas:UpdateLayout()
    canvas.scaleMode = Canvas.ScaleMode.FixedPixels
    canvas.scaleFactor = 2
    assert(canvas.scaleFactor == 2)
    canvas.worldCamera = Camera.main
    canvas.renderMode = Canvas.RenderMode.OnCamera
  )lua");
  EXPECT_EQ(canvas->sortingOrder, 7);
  EXPECT_EQ(canvas->constantScaleFactor(), 2.f);
  // The script's Camera.main and the native camera must be the same object, not two wrappers with
  // equal settings.
  EXPECT_EQ(canvas->worldCamera.Get(), camera);
  EXPECT_EQ(canvas->renderMode, Canvas::RenderMode::OnCamera);
}

TEST_F(CanvasLuaTest, CameraPointsTargetsAndScreenPoints) {
  auto texture = RenderTexture::Create(512, 256, "Boss");
  // Set natively first, so the script has to discover the texture through the camera. It then
  // clears the target to see the screen's size and puts the texture back.
  camera->SetTargetTexture(texture);
  // At depth 10 one world unit covers 108 pixels: (1068, 648) lies 108 right of and above the
  // middle, so it maps to (11, 6), and z is -10 + 10 = 0. Mask 32 is 1 << 5, hence layer 5 alone.
  // In the box, x = 1060 is the right edge and already outside, and (1000, 500) is (40, -40) from
  // its centre.
  Run(R"lua(
    local cam = Camera.main
    assert(cam.sceneObject.name == "Eye")
    local rt = cam.targetTexture
    assert(rt.width == 512 and rt.height == 256 and rt.camera == cam and cam.pixelWidth == 512)
    cam.targetTexture = nil
    assert(cam.targetTexture == nil and cam.pixelWidth == 1920 and cam.pixelHeight == 1080)

    local w = cam:ScreenToWorldPoint({x = 1068, y = 648, z = 10})
    assert(math.abs(w.x - 11) < 1e-4 and math.abs(w.y - 6) < 1e-4 and math.abs(w.z) < 1e-4)
    local s = cam:WorldToScreenPoint({x = 10, y = 5, z = 0})
    assert(math.abs(s.x - 960) < 1e-3 and math.abs(s.y - 540) < 1e-3 and math.abs(s.z - 10) < 1e-4)
    cam.cullingMask = 32
    assert(cam:SeesLayer(5) and not cam:SeesLayer(0))
    cam.targetTexture = rt

    local box = SceneObject.Find("Canvas/Box").transform
    assert(ScreenPoint.RectangleContains(box, {x = 1000, y = 500}))
    assert(not ScreenPoint.RectangleContains(box, {x = 1060, y = 540}, nil))
    local p = ScreenPoint.ToLocalPointInRectangle(box, {x = 1000, y = 500}, nil)
    assert(p.x == 40 and p.y == -40)
    expect_error(function() ScreenPoint.RectangleContains(cam.transform, {x = 0, y = 0}) end,
                 "ScreenPoint.RectangleContains: the first argument must be a UI object's transform")
  )lua");
  EXPECT_EQ(camera->cullingMask, 32);
  // The script put the texture back before it ended, so the camera must hold it again.
  ASSERT_NE(camera->targetTexture(), nullptr);
  EXPECT_EQ(camera->targetTexture()->width(), 512);
  EXPECT_EQ(Top(), 0);
}

}  // namespace
