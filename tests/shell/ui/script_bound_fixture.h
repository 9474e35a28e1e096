#pragma once
// A panel on a 1920x1080 screen with the shell's script face in the Lua
// manager's state, and a player's hands through the automation gestures.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../../engine/ui/events/ui_scene.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/automation/gestures.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "lua/lua_test.h"
#include "shell/boot/names.h"
#include "shell/install.h"

namespace scriptbound {

class ScriptBoundTest : public uitest::UiSceneTest {
 protected:
  ScriptBoundTest() {
    shell::Install();
    engine::SceneObject::Create("GameManager");
    luaManager = framework::Facade::Instance().AddManager<framework::LuaManager>(shell::ManagerName::Lua);
    canvas = MakeCanvas()->sceneObject();
    Run(luatest::kHelpers);
  }
  ~ScriptBoundTest() override {
    player().Shutdown();
    shell::Uninstall();
  }

  lua::State& state() { return *luaManager->state(); }
  void Run(std::string_view code) { ASSERT_TRUE(state().DoString(code, "test")) << luatest::Joined(log); }
  int LiveReferences() { return state().liveReferences(); }

  // Runs a gesture of the automation to its end, then one frame more.
  void Finish(engine::Gestures::Id id, float dt = 1.f / 60.f) {
    ASSERT_TRUE(StepUntil([&] { return engine::Gestures::Current()->IsDone(id); }, 1000, dt));
    Step(dt);
  }
  void Click(engine::Vector2 p) { Finish(engine::Gestures::Current()->Click(p)); }
  // The centre of a box made by MakeBox at x, y, w, h.
  static engine::Vector2 Centre(float x, float y, float w, float h) { return {x + w / 2, y + h / 2}; }

  engine::LogCapture log;
  framework::LuaManager* luaManager = nullptr;
  engine::SceneObject* canvas = nullptr;
};

}  // namespace scriptbound
