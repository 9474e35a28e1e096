// A script that destroys objects at once while a tree's destroy hooks run
// (a panel's clean-up closing its siblings): each object goes once, nothing
// is read after it is freed.
#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/scene_object.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"

using engine::SceneObject;

namespace {

// Calls the script's function named like its object when destroyed.
struct ScriptHook : engine::Behaviour {
  explicit ScriptHook(lua::State& s) : state(s) {}
  void OnDestroy() override { state.CallFunction("OnDestroyed", sceneObject()->name); }
  lua::State& state;
};

class DestroyInHooksTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override { lua::OpenEngineView(lua); }
  SceneObject* Make(const char* name, SceneObject* parent) {
    auto* go = SceneObject::Create(name);
    if (parent) go->transform()->SetParent(parent->transform());
    go->AddComponent<ScriptHook>(lua);
    return go;
  }
};

}  // namespace

TEST_F(DestroyInHooksTest, ScriptDestroyingSiblingsAtOnceFromADestroyHook) {
  auto* panel = Make("Panel", nullptr);
  Make("Header", panel);
  Make("List", panel);
  Make("Footer", panel);
  Run(R"lua(
    local panel = SceneObject.Find("Panel")
    held = { List = panel.transform:Find("List").sceneObject, Header = panel.transform:Find("Header").sceneObject }
    order = {}
    function OnDestroyed(name)
      order[#order + 1] = name
      if name == "Header" then Object.DestroyImmediate(held.List) end    -- not reached yet
      if name == "Footer" then Object.DestroyImmediate(held.Header) end  -- gone already
    end
    Object.DestroyImmediate(panel)
    assert(table.concat(order, ",") == "Header,List,Footer,Panel", table.concat(order, ","))
    expect_error(function() return held.List.name end, "destroyed SceneObject")
  )lua");
  EXPECT_EQ(SceneObject::Find("Panel"), nullptr);
}
