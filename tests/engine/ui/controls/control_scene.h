#pragma once
// The events' screen fixture with one overlay canvas that boxes go on by
// default, and typing.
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
  void Type(std::string_view utf8) {
    engine::Input::InjectText(utf8);
    Step();
  }

  engine::Canvas* canvas = nullptr;
};

}  // namespace controlstest
