// The Lua manager: state opened at creation with its binders, the entry
// script, and the per-frame driver of the scripts' global functions.
#include "framework/lua_manager.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "lua/engine_view/ui_script_components.h"
#include "framework/facade.h"
#include "framework/sound_manager.h"
#include "support/test_player.h"

using namespace framework;

namespace {
// Creates a LuaManager through the Facade, runs a Main.lua written to a temporary folder, and
// reads the scripts' global variables back to see which functions ran. Binders act when the state
// opens, so they are added before the manager is. InitStart loads the script and calls Main, and
// from then on each frame calls the global frame functions until Close.
class LuaManagerTest : public testsupport::PlayerTest {
 protected:
  LuaManagerTest() {
    lua::RegisterUiScriptMembers();  // a state's classes are made from the registered types
    LuaManager::AddBinder("test", [](lua::State& s) { s.SetGlobal("bound_by_test", 42); });
    scripts.Write("Main.lua", R"(
      frames, lates, fixeds, lastDt = 0, 0, 0, 0
      function Main() mainRan = true end
      function Update(dt, unscaled) frames = frames + 1; lastDt = dt; lastUnscaled = unscaled end
      function LateUpdate() lates = lates + 1 end
      function FixedUpdate(step) fixeds = fixeds + 1; fixedStep = step end
    )");
    engine::SceneObject::Create("GameManager");
  }
  ~LuaManagerTest() override {
    // Binders belong to the class and not to one manager, so the name is given one that does
    // nothing once the test is over.
    LuaManager::AddBinder("test", [](lua::State&) {});
    Facade::Reset();
  }
  // Needs an open state: after Close, state() is null and must not be read through here.
  double Number(const char* name) { return lua->state()->GetGlobal(name).number(); }

  testsupport::TempDir scripts;
  LuaManager* lua = nullptr;
};
}  // namespace

TEST_F(LuaManagerTest, OpensAtCreationAndDrivesTheScriptsAfterInitStart) {
  lua = Facade::Instance().AddManager<LuaManager>(ManagerName::Lua);
  ASSERT_NE(lua->state(), nullptr);
  // Already set before InitStart, so the binder ran while the state was being opened.
  EXPECT_EQ(Number("bound_by_test"), 42);
  Step(0.05f);
  EXPECT_FALSE(lua->driving());

  lua->InitStart({scripts.str()});
  EXPECT_TRUE(lua->state()->GetGlobal("mainRan").truthy());
  StepFrames(3, 0.05f);
  EXPECT_EQ(Number("frames"), 3);
  EXPECT_EQ(Number("lates"), 3);
  EXPECT_NEAR(Number("lastDt"), 0.05, 1e-6);
  EXPECT_NEAR(Number("fixedStep"), 0.02, 1e-6);
  // Three frames of 0.05 s make 0.15 s, which holds seven whole steps of 0.02 s. Time left over
  // from the earlier Step may add another, hence a lower bound.
  EXPECT_GE(Number("fixeds"), 7);

  lua->Close();
  EXPECT_EQ(lua->state(), nullptr);
  StepFrames(2);  // a closed state is not driven
  EXPECT_TRUE(lua->CallFunction("Main").empty());
}

TEST_F(LuaManagerTest, ScriptsReachManagersByRegistryName) {
  lua = Facade::Instance().AddManager<LuaManager>(ManagerName::Lua);
  auto* sound = Facade::Instance().AddManager<SoundManager>(ManagerName::Sound);
  engine::LogCapture log;
  // A failed assert in the script makes DoString return false, and the last log line is then
  // printed as the reason.
  EXPECT_TRUE(lua->state()->DoString(R"(
    assert(Managers.GetNetManager() == nil)
    assert(Managers.GetPanelManager() == nil)
    local s = Managers.GetSoundManager()
    assert(s ~= nil)
    s:PlaySound("coin")
  )")) << log.texts().back();
  // The script's call has to arrive at the same SoundManager that was added from C++.
  ASSERT_EQ(sound->played().size(), 1u);
  EXPECT_EQ(sound->played()[0].name, "coin");
}

TEST_F(LuaManagerTest, ScriptsWithoutFrameFunctionsAreNotCalled) {
  // Replaces the fixture's script, and must do so before InitStart reads it.
  scripts.Write("Main.lua", "function Main() end");
  lua = Facade::Instance().AddManager<LuaManager>(ManagerName::Lua);
  engine::LogCapture log;
  lua->InitStart({scripts.str()});
  StepFrames(3);
  EXPECT_TRUE(log.entries().empty());  // no "missing function" noise each frame
}
