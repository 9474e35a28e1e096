#pragma once
// The events' screen fixture with one overlay canvas that boxes go on by
// default, a finger that stays down after a drag, and typing.
#include <string_view>

#include "../events/ui_scene.h"

namespace controlstest {

class ControlSceneTest : public uitest::UiSceneTest {
 protected:
  ControlSceneTest() { canvas = MakeCanvas(); }

  // A box on `parent`, or on the canvas when it is null.
  engine::SceneObject* MakeBox(engine::SceneObject* parent, const char* name, float x, float y, float w, float h) {
    return UiSceneTest::MakeBox(parent ? parent : canvas->sceneObject(), name, x, y, w, h);
  }
  // Drag() without the release: the finger is still down at `to`.
  void DragAndHold(engine::Vector2 from, engine::Vector2 to, int steps, int finger = 0) {
    engine::Input::InjectTouchBegan(finger, from);
    Step();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      engine::Input::InjectTouchMoved(finger, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
      Step();
    }
  }
  void Type(std::string_view utf8) {
    engine::Input::InjectText(utf8);
    Step();
  }

  engine::Canvas* canvas = nullptr;
};

}  // namespace controlstest
