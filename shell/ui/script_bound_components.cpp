// The one description of each script-bound component type.
#include "engine/templates/component_registry.h"
#include "shell/ui/animation_event_manager.h"
#include "shell/ui/button_long_press_listener.h"
#include "shell/ui/lua_behaviour.h"
#include "shell/ui/lua_fields.h"

namespace shell {

// BindScriptBound takes a registered LuaFields as the sign that this whole function has run, so
// these types must stay registered together.
void RegisterScriptBound() {
  using F = LuaFields;
  // Descriptions go from the inside out: this enum is used by the entry, and the entry by the
  // `fields` list of LuaFields.
  engine::DefineEnum<F::FieldType>("LuaFieldType", {{"GameObject", F::FieldType::GameObject},
                                                    {"Transform", F::FieldType::Transform},
                                                    {"Text", F::FieldType::Text},
                                                    {"Image", F::FieldType::Image},
                                                    {"Button", F::FieldType::Button},
                                                    {"Slider", F::FieldType::Slider}});
  // A member added to Entry must be listed here as well to be part of its description.
  engine::DefineStruct<F::Entry>("LuaFieldEntry", [](auto& s) {
    s.Field("type", &F::Entry::type)
        .Field("obj", &F::Entry::obj)
        .Field("key", &F::Entry::key)
        .Field("arr", &F::Entry::arr);
  });
  // Length is a function in C++ but is offered to scripts as a property, unlike the three lookups
  // that take an index.
  engine::RegisterComponent<LuaFields, engine::Behaviour>()
      .Field("fields", &F::fields)
      .ScriptProperty("Length", &F::Length)
      .Method("GetObj", &F::GetObj)
      .Method("GetKey", &F::GetKey)
      .Method("IsArr", &F::IsArr);
  engine::RegisterComponent<LuaClassName, engine::Behaviour>().Field("ClassName", &LuaClassName::ClassName);
  // Only members that take no Lua function are described; BindLuaBehaviour adds the listener
  // methods.
  engine::RegisterComponent<LuaBehaviour, engine::Behaviour>()
      .Field("data", &LuaBehaviour::data)
      .Method("OnClick", &LuaBehaviour::OnClick)
      .Method("OnClickEvent", &LuaBehaviour::OnClickEvent);
  // The two press states are script properties and not fields, which keeps them apart from the
  // configured duration and event.
  engine::RegisterComponent<ButtonLongPressListener, engine::Behaviour>()
      .Field("holdDuration", &ButtonLongPressListener::holdDuration)
      .Field("onLongPress", &ButtonLongPressListener::onLongPress)
      .ScriptProperty("isPointerDown", &ButtonLongPressListener::isPointerDown)
      .ScriptProperty("isLongPressed", &ButtonLongPressListener::isLongPressed);
  // Registered as a message, so "Event" is reached by name with a string argument that the lambda
  // passes on.
  engine::RegisterComponent<AnimationEventManager, engine::Behaviour>().Message(
      "Event", [](AnimationEventManager& m, std::string_view funcName) { m.Event(funcName); });
}

}  // namespace shell
