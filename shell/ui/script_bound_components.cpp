// The one description of each script-bound component type, with the
// forms scripts call with Lua functions and tables.
#include <optional>
#include <string>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/events/pointer_event.h"
#include "lua/engine_view/script_face.h"
#include "shell/ui/animation_event_manager.h"
#include "shell/ui/button_long_press_listener.h"
#include "shell/ui/lua_behaviour.h"
#include "shell/ui/lua_fields.h"

namespace shell {
namespace {

using engine::SceneObject;
using OptTable = std::optional<lua::Table>;

lua::Table Or(OptTable t) { return t ? std::move(*t) : lua::Table(); }

// The forms with and without the table passed back.
template <void (LuaBehaviour::*Add)(SceneObject*, lua::Function, lua::Table)>
void WithTable(LuaBehaviour& b, SceneObject* go, lua::Function f, OptTable t) {
  (b.*Add)(go, std::move(f), Or(std::move(t)));
}

void RegisterLuaBehaviour() {
  using B = LuaBehaviour;
  engine::RegisterComponent<B, engine::Behaviour>()
      .Field("data", &B::data)
      .Method("OnClick", &B::OnClick)
      .Method("OnClickEvent", &B::OnClickEvent)
      .ScriptMethod("AddClick", &WithTable<&B::AddClick>)
      .ScriptMethod("AddLongPress", &WithTable<&B::AddLongPress>)
      .ScriptMethod("AddSlider", &WithTable<&B::AddSlider>)
      .ScriptMethod("AddToggle", &WithTable<&B::AddToggle>)
      .ScriptMethod("AddScrollRect", &WithTable<&B::AddScrollRect>)
      .ScriptMethod("AddListener", &B::AddListener)
      .ScriptMethod("AddInputFieldEndEditHandler", &B::AddInputFieldEndEditHandler)
      .ScriptMethod("AddInputFieldValueChangedHandler", &B::AddInputFieldValueChangedHandler)
      .ScriptMethod("AddInputFieldValidateInputHandler", &B::AddInputFieldValidateInputHandler)
      .ScriptMethod("AddEvent",
                    [](B& b, SceneObject* obj, std::string name, lua::Function f, double atTime) {
                      b.AddEvent(obj, name, std::move(f), {}, static_cast<float>(atTime));
                    })
      .ScriptMethod("AddEvent",
                    [](B& b, SceneObject* obj, std::string name, lua::Function f, lua::Table t, double atTime) {
                      b.AddEvent(obj, name, std::move(f), std::move(t), static_cast<float>(atTime));
                    })
      .ScriptMethod("AddEvent", [](B& b, SceneObject* obj, std::string name, lua::Function f,
                                   OptTable t) { b.AddEvent(obj, name, std::move(f), Or(std::move(t)), std::nullopt); })
      .ScriptMethod("RemoveClick", &B::RemoveClick)
      .ScriptMethod("ClearClick", &B::ClearClick)
      .ScriptMethod("RemoveLongPress", &B::RemoveLongPress)
      .ScriptMethod("ClearLongPress", &B::ClearLongPress)
      .ScriptMethod("RemoveScrollRect", &B::RemoveScrollRect)
      .ScriptMethod("RemoveInputFieldEndEditHandler", &B::RemoveInputFieldEndEditHandler)
      .ScriptMethod("RemoveAllListeners", &B::RemoveAllListeners);
}

}  // namespace

void RegisterScriptBound() {
  using F = LuaFields;
  engine::DefineEnum<F::FieldType>("LuaFieldType",
                                   {{"SceneObject", F::FieldType::SceneObject},
                                    {"GameObject", F::FieldType::SceneObject},  // the spelling of older templates
                                    {"Transform", F::FieldType::Transform},
                                    {"Text", F::FieldType::Text},
                                    {"Image", F::FieldType::Image},
                                    {"Button", F::FieldType::Button},
                                    {"Slider", F::FieldType::Slider}});
  engine::DefineStruct<F::Entry>("LuaFieldEntry", [](auto& s) {
    s.Field("type", &F::Entry::type)
        .Field("obj", &F::Entry::obj)
        .Field("key", &F::Entry::key)
        .Field("arr", &F::Entry::arr);
  });
  engine::RegisterComponent<LuaFields, engine::Behaviour>()
      .Field("fields", &F::fields)
      .ScriptProperty("Length", &F::Length)
      .Method("GetObj", &F::GetObj)
      .Method("GetKey", &F::GetKey)
      .Method("IsArr", &F::IsArr);
  engine::RegisterComponent<LuaClassName, engine::Behaviour>().Field("ClassName", &LuaClassName::ClassName);
  RegisterLuaBehaviour();
  // A script pressing for a player: the event's data is not read.
  using L = ButtonLongPressListener;
  engine::RegisterComponent<L, engine::Behaviour>()
      .Field("holdDuration", &L::holdDuration)
      .Field("onLongPress", &L::onLongPress)
      .ScriptProperty("isPointerDown", &L::isPointerDown)
      .ScriptProperty("isLongPressed", &L::isLongPressed)
      .ScriptMethod("OnPointerDown",
                    [](L& l, std::optional<lua::Value>) {
                      engine::PointerEvent e;
                      l.OnPointerDown(e);
                    })
      .ScriptMethod("OnPointerUp", [](L& l, std::optional<lua::Value>) {
        engine::PointerEvent e;
        l.OnPointerUp(e);
      });
  using M = AnimationEventManager;
  engine::RegisterComponent<M, engine::Behaviour>()
      .Message("Event", [](M& m, std::string_view funcName) { m.Event(funcName); })
      .ScriptMethod("AddEvent", [](M& m, std::string name, lua::Function f, OptTable t) {
        m.AddEvent(name, std::move(f), Or(std::move(t)));
      });
}

}  // namespace shell
