// Script face of the script-bound components. Their descriptions give the
// fields and plain methods; what takes Lua functions is added here.
#include <optional>
#include <string>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/events/pointer_event.h"
#include "framework/manager_base.h"
#include "lua/class.h"
#include "lua/engine_view/described_lua.h"
#include "shell/bindings.h"
#include "shell/ui/animation_event_manager.h"
#include "shell/ui/button_long_press_listener.h"
#include "shell/ui/lua_behaviour.h"
#include "shell/ui/lua_fields.h"

namespace shell {
namespace {

using engine::SceneObject;
using OptTable = std::optional<lua::Table>;

// Replaces a missing table with a default one, so that the component methods can take a plain
// table and need no case for nil.
lua::Table Or(OptTable t) { return t ? std::move(*t) : lua::Table(); }

// The forms with and without the table passed back.
template <void (LuaBehaviour::*Add)(SceneObject*, lua::Function, lua::Table)>
void WithTable(LuaBehaviour& b, SceneObject* go, lua::Function f, OptTable t) {
  (b.*Add)(go, std::move(f), Or(std::move(t)));
}

void BindLuaBehaviour(lua::State& state) {
  using B = LuaBehaviour;
  // This class is bound by hand and not through BindDescribed, so `data`, OnClick and OnClickEvent
  // appear both here and in RegisterScriptBound; a change to one of them belongs in both places.
  lua::Class<B>(state, "LuaBehaviour")
      .Base<framework::View>()
      .Property("data", &B::data)
      .Method("OnClick", &B::OnClick)
      .Method("OnClickEvent", &B::OnClickEvent)
      .Method("AddClick", &WithTable<&B::AddClick>)
      .Method("AddLongPress", &WithTable<&B::AddLongPress>)
      .Method("AddSlider", &WithTable<&B::AddSlider>)
      .Method("AddToggle", &WithTable<&B::AddToggle>)
      .Method("AddScrollRect", &WithTable<&B::AddScrollRect>)
      .Method("AddListener", &B::AddListener)
      .Method("AddInputFieldEndEditHandler", &B::AddInputFieldEndEditHandler)
      .Method("AddInputFieldValueChangedHandler", &B::AddInputFieldValueChangedHandler)
      .Method("AddInputFieldValidateInputHandler", &B::AddInputFieldValidateInputHandler)
      .Method("AddEvent", [](B& b, SceneObject* obj, std::string name, lua::Function f,
                             double atTime) { b.AddEvent(obj, name, std::move(f), {}, static_cast<float>(atTime)); })
      .Method("AddEvent",
              [](B& b, SceneObject* obj, std::string name, lua::Function f, lua::Table t, double atTime) {
                // Of the three AddEvent forms, two take a time, with or without a table, and
                // narrow the Lua number to float. The last takes no time and passes nullopt, which
                // the component can tell from a time of 0.
                b.AddEvent(obj, name, std::move(f), std::move(t), static_cast<float>(atTime));
              })
      .Method("AddEvent", [](B& b, SceneObject* obj, std::string name, lua::Function f,
                             OptTable t) { b.AddEvent(obj, name, std::move(f), Or(std::move(t)), std::nullopt); })
      .Method("RemoveClick", &B::RemoveClick)
      .Method("ClearClick", &B::ClearClick)
      .Method("RemoveLongPress", &B::RemoveLongPress)
      .Method("ClearLongPress", &B::ClearLongPress)
      .Method("RemoveScrollRect", &B::RemoveScrollRect)
      .Method("RemoveInputFieldEndEditHandler", &B::RemoveInputFieldEndEditHandler)
      .Method("RemoveAllListeners", &B::RemoveAllListeners);
}

void BindLongPress(lua::State& state) {
  using L = ButtonLongPressListener;
  // The description supplies the fields and properties first; the class of the same name below
  // then adds the two pointer methods.
  lua::BindDescribed(state, "ButtonLongPressListener");
  // A script pressing for a player: the event's data is not read.
  lua::Class<L>(state, "ButtonLongPressListener")
      .Method("OnPointerDown",
              [](L& l, std::optional<lua::Value>) {
                // The handler needs an event object, so a default one is built. A scripted press
                // thus enters through the same OnPointerDown as any other caller's, and an
                // argument given by the script is accepted but dropped.
                engine::PointerEvent e;
                l.OnPointerDown(e);
              })
      .Method("OnPointerUp", [](L& l, std::optional<lua::Value>) {
        // The release gets its own fresh event; nothing is carried over from the press, so a
        // script has to make both calls itself.
        engine::PointerEvent e;
        l.OnPointerUp(e);
      });
}

void BindAnimationEvents(lua::State& state) {
  using M = AnimationEventManager;
  // The description already covers the "Event" message; only AddEvent, which takes a Lua function,
  // is added by hand.
  lua::BindDescribed(state, "AnimationEventManager");
  lua::Class<M>(state, "AnimationEventManager")
      .Method("AddEvent", [](M& m, std::string name, lua::Function f, OptTable t) {
        // The table is optional for scripts: left out, it reaches the component as a default
        // table.
        m.AddEvent(name, std::move(f), Or(std::move(t)));
      });
}

}  // namespace

// Binds all script-bound components to one Lua state. The registry check has to come first,
// because the BindDescribed calls below work from the registered descriptions; it also keeps a
// second state from registering the types again.
void BindScriptBound(lua::State& state) {
  // A state may be bound before the shell's start-up registered the types.
  if (!engine::ComponentRegistry::Find(LuaFields::kTypeName)) RegisterScriptBound();
  BindLuaBehaviour(state);
  // These two types have no methods that take Lua functions, so their descriptions are enough.
  lua::BindDescribed(state, "LuaFields");
  lua::BindDescribed(state, "LuaClassName");
  BindLongPress(state);
  BindAnimationEvents(state);
}

}  // namespace shell
