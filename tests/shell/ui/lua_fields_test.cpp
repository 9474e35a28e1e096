// The named references and the class name a template gives the scripts.
#include "shell/ui/lua_fields.h"

#include "script_bound_fixture.h"

using namespace engine;

namespace {

using LuaFieldsTest = scriptbound::ScriptBoundTest;

TEST_F(LuaFieldsTest, EntriesReadByIndexWithTheObjectsNameForAnEmptyKey) {
  SceneObject* go = MakeBox(canvas, "ShopPanel", 0, 0, 100, 100);
  SceneObject* title = MakeBox(go, "Title", 0, 0, 10, 10);
  SceneObject* coin = MakeBox(go, "Coin", 0, 0, 10, 10);
  auto* fields = go->AddComponent<shell::LuaFields>();
  using T = shell::LuaFields::FieldType;
  // Entry 1 has an empty key and takes the name of the object its Image sits on, "Coin". Entry 2
  // has neither reference nor key, so there is no name to fall back on and GetKey gives nil.
  fields->fields = {{T::SceneObject, Ref<Object>(title), "title", false},
                    {T::Image, Ref<Object>(coin->GetComponent<Image>()), "", true},
                    {T::Text, Ref<Object>(), "", false}};
  go->AddComponent<shell::LuaClassName>();
  // Indices count from 0, unlike Lua's own tables, so -1 and 3 are the nearest ones out of range;
  // they give nil or false instead of an error.
  Run(R"(
    local go = SceneObject.Find("ShopPanel")
    local f = go:GetComponent("LuaFields")
    assert(f.Length == 3)
    assert(f:GetObj(0) == SceneObject.Find("Title") and f:GetKey(0) == "title" and not f:IsArr(0))
    assert(f:GetObj(1) == SceneObject.Find("Coin"):GetComponent("Image") and f:GetKey(1) == "Coin" and f:IsArr(1))
    assert(f:GetObj(2) == nil and f:GetKey(2) == nil)
    for _, i in ipairs({-1, 3}) do
      assert(f:GetObj(i) == nil and f:GetKey(i) == nil and f:IsArr(i) == false)
    end
    local c = go:GetComponent("LuaClassName")
    assert(c.ClassName == "")
    c.ClassName = "ShopView"
  )");
  EXPECT_EQ(go->GetComponent<shell::LuaClassName>()->ClassName, "ShopView");
  // Length follows the vector as it is now, not as it was when the component was added.
  fields->fields.clear();
  Run(R"(assert(SceneObject.Find("ShopPanel"):GetComponent("LuaFields").Length == 0))");
}

}  // namespace
