// Every registered component type, as templates and as scripts see it: a
// template field a script cannot reach, or an enum whose script table
// differs from the one templates read, fails here for every type at once.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/events/event_trigger.h"
#include "script_bound_fixture.h"
#include "shell/ui/lua_fields.h"
#include "shell/ui/text/ui_text.h"

namespace scriptbound {
namespace {

using engine::ComponentType;
using engine::FieldInfo;
using engine::TypeEnum;
using Kind = engine::ValueType::Kind;

class ComponentFacesTest : public ScriptBoundTest {
 protected:
  // Runs `code` and returns the error, or "" when it ran.
  std::string Error(const std::string& code) {
    lua_State* L = state().L();
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string why = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return why.empty() ? "?" : why;
    }
    return "";
  }

  // The script table offering `field`'s enum: the type's or a base's, or a
  // global one whichever type declared it; null when none does.
  static const TypeEnum* EnumOf(const ComponentType& type, const FieldInfo& field, std::string* owner) {
    for (const ComponentType* t = &type; t; t = t->base())
      for (auto& e : t->enums())
        if (e.table == field.type.enumTable) {
          *owner = e.global ? "" : t->name();
          return &e;
        }
    for (const ComponentType* t : engine::ComponentRegistry::All())
      for (auto& e : t->enums())
        if (e.global && e.table == field.type.enumTable) return &e;
    return nullptr;
  }

  // Values holding persistent listeners, which scripts cannot write whole.
  static bool HoldsListeners(const engine::ValueType& t) {
    if (t.kind == Kind::Event) return true;
    if (t.kind == Kind::List) return t.element && HoldsListeners(*t.element);
    if (t.kind == Kind::Struct && t.structTable)
      for (auto& f : t.structTable->fields)
        if (HoldsListeners(f.type)) return true;
    return false;
  }
};

TEST_F(ComponentFacesTest, EveryTemplateFieldIsReachableFromScriptsUnderItsName) {
  int checked = 0;
  for (const ComponentType* type : engine::ComponentRegistry::All()) {
    if (!type->canCreate()) continue;  // abstract: its fields are checked on the types made from it
    auto* go = engine::SceneObject::Create("Probe" + type->name(), true);
    go->transform()->SetParent(canvas->transform(), false);
    const std::string get =
        "local c = SceneObject.Find('Canvas/Probe" + type->name() + "'):GetComponent('" + type->name() + "')\n";
    if (type->name() != "UiRect" && type->name() != "Transform") go->AddComponent(type->Create());
    ASSERT_EQ(Error(get + "assert(c ~= nil, 'no component')"), "") << type->name();
    for (const FieldInfo& field : type->fields()) {
      SCOPED_TRACE(type->name() + "." + field.name);
      // Read it, and write back what was read: both must exist for scripts
      // (scripts add listeners to events instead).
      EXPECT_EQ(Error(get + "local v = c." + field.name), "");
      if (field.type.kind == Kind::Event) continue;
      const std::string written = Error(get + "c." + field.name + " = c." + field.name);
      if (HoldsListeners(field.type))
        EXPECT_NE(written.find("property '" + field.name + "' of " + type->name() + " is read-only"), std::string::npos)
            << written;
      else EXPECT_EQ(written, "");
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST_F(ComponentFacesTest, EveryEnumFieldHasTheTemplateValuesUnderTheSameNames) {
  for (const ComponentType* type : engine::ComponentRegistry::All()) {
    for (const FieldInfo& field : type->fields()) {
      if (field.type.kind != Kind::Enum || field.declaredBy != type) continue;
      SCOPED_TRACE(type->name() + "." + field.name);
      std::string owner;
      const TypeEnum* e = EnumOf(*type, field, &owner);
      if (!e) {
        ADD_FAILURE() << "its enum " << field.type.typeName << " is not offered to scripts";
        continue;
      }
      const std::string table = owner.empty() ? e->scriptName : owner + "." + e->scriptName;
      std::string code = "local t = " + table + "\nlocal n = 0\nfor _ in pairs(t) do n = n + 1 end\n";
      for (auto& [name, value] : field.type.enumTable->values)
        code += "assert(t." + name + " == " + std::to_string(value) + ", '" + name + "')\n";
      code += "assert(n == " + std::to_string(field.type.enumTable->values.size()) + ", 'other values: ' .. n)\n";
      EXPECT_EQ(Error(code), "") << table;
    }
  }
}

// The members the faults were found on, read as scripts read them.
TEST_F(ComponentFacesTest, RectanglesCanvasesAndFittedTextsShowTheirOwnMembers) {
  auto* label = engine::SceneObject::Create("Label", true);
  label->transform()->SetParent(canvas->transform(), false);
  label->AddComponent<shell::UIText>();
  Run(R"lua(
    local rect = SceneObject.Find("Canvas"):GetComponent("UiRect")
    rect.sizeDelta = {x = 30, y = 40}
    rect.anchoredPosition = {x = 5, y = 6}
    assert(rect.sizeDelta.x == 30 and rect.sizeDelta.y == 40 and rect.anchoredPosition.y == 6)
    assert(rect.pivot.x == 0.5 and rect.anchorMin ~= nil and rect.anchorMax ~= nil)
    local canvas = SceneObject.Find("Canvas"):GetComponent("Canvas")
    canvas.pixelPerfect = true
    assert(canvas.pixelPerfect == true)
    local text = SceneObject.Find("Canvas/Label"):GetComponent("UIText")
    assert(text.VisibleLines == 0 and text.fontSize > 0)
    expect_error(function() text.VisibleLines = 2 end, "property 'VisibleLines' of UIText is read-only")
    expect_error(function() return canvas.pixelPerfekt end, "Canvas has no property 'pixelPerfekt'")
    expect_error(function() return rect.sizeDelt end, "UiRect has no property 'sizeDelt'")
  )lua");
  EXPECT_TRUE(canvas->GetComponent<engine::Canvas>()->pixelPerfect);
}

// Rotations are {x=, y=, z=, w=} tables; entries of a list field are tables
// of their fields by name, and one holding listeners is only read.
TEST_F(ComponentFacesTest, RotationsAndListsOfEntriesCrossAsTables) {
  auto* go = engine::SceneObject::Create("Spun");
  go->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 90));
  auto* fields = go->AddComponent<shell::LuaFields>();
  fields->fields.push_back({shell::LuaFields::FieldType::Text, engine::Ref<engine::Object>(go), "title", true});
  auto* trigger = go->AddComponent<engine::EventTrigger>();
  trigger->triggers.emplace_back();
  Run(R"lua(
    local t = SceneObject.Find("Spun").transform
    local q = t.localRotation
    assert(math.abs(q.z - math.sqrt(0.5)) < 1e-5 and math.abs(q.w - math.sqrt(0.5)) < 1e-5)
    t.localRotation = {x = 0, y = 0, z = 0, w = 1}
    assert(math.abs(t.localEulerAngles.z) < 1e-4)
    expect_error(function() t.localRotation = 5 end, "bad argument #1 to 'Transform.localRotation'")

    local f = SceneObject.Find("Spun"):GetComponent("LuaFields")
    local e = f.fields[1]
    assert(e.key == "title" and e.arr == true and e.obj == SceneObject.Find("Spun") and #f.fields == 1)
    f.fields = {{key = "name"}, e}
    local trigger = SceneObject.Find("Spun"):GetComponent("EventTrigger")
    assert(#trigger.triggers == 1 and trigger.triggers[1].callback == nil)
    expect_error(function() trigger.triggers = {} end, "property 'triggers' of EventTrigger is read-only")
  )lua");
  EXPECT_EQ(go->transform()->localRotation().w, 1.f);
  ASSERT_EQ(fields->fields.size(), 2u);
  EXPECT_EQ(fields->fields[0].key, "name");  // left-out fields keep their defaults
  EXPECT_EQ(fields->fields[0].type, shell::LuaFields::FieldType::SceneObject);
  EXPECT_EQ(fields->fields[1].key, "title");
  EXPECT_EQ(fields->fields[1].obj.Get(), go);
  EXPECT_EQ(trigger->triggers.size(), 1u);
}
}  // namespace
}  // namespace scriptbound
