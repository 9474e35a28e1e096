#pragma once
// A 1920x1080 screen with an overlay canvas, boxes placed in screen pixels
// and a player's hands: touches, the mouse and typing injected through
// Input, one frame stepped per change.
#include <string_view>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/input.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

namespace controlstest {

class ControlSceneTest : public testsupport::PlatformTest {
 protected:
  ControlSceneTest() {
    auto* go = engine::SceneObject::Create("Canvas", true);
    canvas = go->AddComponent<engine::Canvas>();
    canvas->UpdateLayout();
  }

  // A box with an image, x/y its bottom-left corner in screen pixels.
  engine::SceneObject* MakeBox(engine::SceneObject* parent, const char* name, float x, float y, float w, float h) {
    auto* go = engine::SceneObject::Create(name, true);
    go->transform()->SetParent((parent ? parent : canvas->sceneObject())->transform(), false);
    go->AddComponent<engine::Image>();
    const engine::Rect pr = go->transform()->parent()->sceneObject()->uiRect()->rect();
    const engine::Vector3 origin = go->transform()->parent()->TransformPoint({pr.x, pr.y, 0});
    engine::UiRect* rect = go->uiRect();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({w, h});
    rect->SetAnchoredPosition({x - origin.x, y - origin.y});
    return go;
  }

  void Tap(engine::Vector2 p, int finger = 0) {
    engine::Input::InjectTouchBegan(finger, p);
    Step();
    engine::Input::InjectTouchEnded(finger, p);
    Step();
  }
  // A finger from `from` to `to` in `steps` moving frames; `release` lifts it.
  void Drag(engine::Vector2 from, engine::Vector2 to, int steps, bool release = true, int finger = 0) {
    engine::Input::InjectTouchBegan(finger, from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      engine::Input::InjectTouchMoved(finger, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      Step();
    }
    if (!release) return;
    engine::Input::InjectTouchEnded(finger, to);
    Step();
  }
  void Type(std::string_view utf8) {
    engine::Input::InjectText(utf8);
    Step();
  }

  engine::Canvas* canvas = nullptr;
};

}  // namespace controlstest
