/*
 * Connects engine controls to Lua functions and forwards the component's own life-cycle calls to
 * scripts under its object's name. Apart from AddEvent, the Add methods wrap the function in a
 * shared Handler through Hold: the control's listener owns it, the keyed maps own it too, and
 * handed_ only watches it. Releasing a Handler therefore silences a listener that is still
 * attached. The keyed maps take one handler per object, while scroll views, event triggers and
 * input fields gain another at each call. OnDestroy releases what is still alive.
 */
#include "shell/ui/lua_behaviour.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/animation/clip_player.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/screen_keyboard.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/events/event_trigger.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "lua/engine_view/event_trigger_lua.h"
#include "lua/engine_view/input_field_lua.h"
#include "lua/stack.h"
#include "lua/state.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/ui/animation_event_manager.h"
#include "shell/ui/button_long_press_listener.h"

namespace shell {

namespace {

// Calls the handler's function with `args...` and then its table, when one
// was given (a handler registered without one sees no trailing nil). Copies
// first: the call may release the handler or destroy its owner.
template <class... A>
void CallHandler(const LuaBehaviour::Handler& h, const A&... args) {
  // A released handler has no function left, so a listener that outlived it ends here.
  if (!h.func) return;
  lua::Function fn = h.func.Clone();
  if (!h.table.valid()) {
    fn.Call(args...);
    return;
  }
  lua::Table table = h.table.Clone();
  fn.Call(args..., table);
}

}  // namespace

// The instance id keeps objects that share a name apart in the maps.
std::string LuaBehaviour::KeyOf(const engine::Object* go) { return std::to_string(go->GetInstanceID()); }

// Keeps only a weak reference, so a handler dies with its last listener or map entry. Expired
// entries are swept at each call, which stops the list from growing as controls come and go.
std::shared_ptr<LuaBehaviour::Handler> LuaBehaviour::Hold(lua::Function func, lua::Table table) {
  std::erase_if(handed_, [](const std::weak_ptr<Handler>& w) { return w.expired(); });
  auto h = std::make_shared<Handler>();
  h->func = std::move(func);
  h->table = std::move(table);
  handed_.push_back(h);
  return h;
}

// withArg separates "no argument" from "a null object as argument". The object becomes a Lua value
// by way of the stack, and the pop restores the stack's height. Without a Lua state a call with an
// argument is dropped.
void LuaBehaviour::CallNamed(std::string_view func, engine::SceneObject* arg, bool withArg) {
  std::vector<lua::Value> args;
  if (withArg) {
    auto* lua = framework::Facade::Instance().GetManager<framework::LuaManager>(ManagerName::Lua);
    if (!lua || !lua->state()) return;
    lua_State* L = lua->state()->L();
    lua::Stack<engine::SceneObject*>::Push(L, arg);
    args.push_back(lua::Value::FromStack(L, -1));
    lua_pop(L, 1);
  }
  Util::CallMethod(sceneObject()->name, func, args);
}

void LuaBehaviour::Awake() { CallNamed("Awake", sceneObject(), true); }
void LuaBehaviour::Start() { CallNamed("Start", nullptr, false); }
void LuaBehaviour::OnClick() { CallNamed("OnClick", nullptr, false); }
void LuaBehaviour::OnClickEvent(engine::SceneObject* go) { CallNamed("OnClick", go, true); }

// Registers at most one handler per object and map. A null `missing` makes an absent control pass
// silently; otherwise the text is appended to the object's name in the error.
template <class C, class... A>
void LuaBehaviour::AddKeyed(Map& map, engine::SceneObject* go, lua::Function func, lua::Table table,
                            engine::Event<A...> C::*event, const char* missing) {
  if (!go || !func) return;
  C* control = go->GetComponent<C>();
  if (!control) {
    if (missing) engine::Log::Error(go->name + missing);
    return;
  }
  std::string key = KeyOf(go);
  // The first registration stays; a second would make one click call two handlers.
  if (map.count(key)) return;
  auto h = Hold(std::move(func), std::move(table));
  map.emplace(std::move(key), h);
  // A Ref instead of a raw pointer, since the listener may run after the object is gone.
  engine::Ref<engine::SceneObject> ref(go);
  (control->*event).AddListener([h, ref](A... args) { CallHandler(*h, ref.Get(), args...); });
}

// Acts only on objects registered in this map, but then removes every listener of the event,
// including those added elsewhere.
template <class C, class... A>
void LuaBehaviour::RemoveKeyed(Map& map, engine::SceneObject* go, engine::Event<A...> C::*event) {
  if (!go) return;
  auto it = map.find(KeyOf(go));
  if (it == map.end()) return;
  if (C* control = go->GetComponent<C>()) (control->*event).RemoveAllListeners();
  map.erase(it);
}

void LuaBehaviour::AddClick(engine::SceneObject* go, lua::Function func, lua::Table table) {
  AddKeyed(buttons, go, std::move(func), std::move(table), &engine::Button::onClick, " no button Component");
}

void LuaBehaviour::AddLongPress(engine::SceneObject* go, lua::Function func, lua::Table table) {
  AddKeyed(buttonsLP, go, std::move(func), std::move(table), &ButtonLongPressListener::onLongPress,
           " no button long press Component");
}

// Sliders and toggles share the `buttons` map with clicks, so an object holds one handler among
// the three, and ClearClick silences them as well.
void LuaBehaviour::AddSlider(engine::SceneObject* go, lua::Function func, lua::Table table) {
  AddKeyed(buttons, go, std::move(func), std::move(table), &engine::Slider::onValueChanged, nullptr);
}

void LuaBehaviour::AddToggle(engine::SceneObject* go, lua::Function func, lua::Table table) {
  AddKeyed(buttons, go, std::move(func), std::move(table), &engine::Toggle::onValueChanged, nullptr);
}

void LuaBehaviour::AddScrollRect(engine::SceneObject* go, lua::Function func, lua::Table table) {
  if (!go || !func) return;
  auto* scroll = go->GetComponent<engine::ScrollView>();
  if (!scroll) {
    engine::Log::Error(go->name + "找不到ScrollRect组件");
    return;
  }
  // Not keyed: each call adds one more listener, and OnDestroy reaches the handler through
  // handed_.
  auto h = Hold(std::move(func), std::move(table));
  engine::Ref<engine::SceneObject> ref(go);
  scroll->onValueChanged.AddListener([h, ref](engine::Vector2 position) { CallHandler(*h, ref.Get(), position); });
}

void LuaBehaviour::AddListener(engine::SceneObject* go, int eventID, lua::Function func) {
  if (!go || !func) return;
  auto* trigger = go->GetComponent<engine::EventTrigger>();
  if (!trigger) return;
  // Script ids are plain integers, so one that names no event kind is reported and nothing is
  // attached.
  const std::optional<engine::EventKind> kind = engine::EventKindFromId(eventID);
  if (!kind) {
    engine::Log::Error("LuaBehaviour.AddListener on " + go->name + ": no event kind " + std::to_string(eventID));
    return;
  }
  auto h = Hold(std::move(func), {});
  engine::Ref<engine::SceneObject> ref(go);
  const engine::EventKind k = *kind;
  // The script gets a view that points at the event being dispatched, not a copy of it.
  trigger->AddListener(k, [h, ref, k](engine::UiEvent& e) {
    if (!h->func) return;
    lua::Function fn = h->func.Clone();
    fn.Call(ref.Get(), lua::EventDataView{k, &e});
  });
}

namespace {
engine::InputField* FieldOf(engine::SceneObject* go) {
  auto* field = go->GetComponent<engine::InputField>();
  if (!field) engine::Log::Error(go->name + "找不到InputField组件");
  return field;
}
}  // namespace

void LuaBehaviour::AddInputFieldEndEditHandler(engine::SceneObject* go, lua::Function func) {
  if (!go || !func) return;
  engine::InputField* field = FieldOf(go);
  if (!field) return;
  auto h = Hold(std::move(func), {});
  engine::Ref<engine::InputField> ref(field);
  field->onEndEdit.AddListener([h, ref](std::string text) {
    if (!h->func) return;
    lua::Function fn = h->func.Clone();
    // Looked up at call time: if the field is gone, the script still gets the text, with a null
    // keyboard.
    engine::InputField* f = ref.Get();
    fn.Call(text, f ? f->keyboard() : nullptr);
  });
}

void LuaBehaviour::AddInputFieldValueChangedHandler(engine::SceneObject* go, lua::Function func) {
  if (!go || !func) return;
  engine::InputField* field = FieldOf(go);
  if (!field) return;
  auto h = Hold(std::move(func), {});
  field->onValueChanged.AddListener([h](std::string text) {
    if (!h->func) return;
    lua::Function fn = h->func.Clone();
    fn.Call(text);
  });
}

void LuaBehaviour::AddInputFieldValidateInputHandler(engine::SceneObject* go, lua::Function func) {
  if (!go || !func) return;
  engine::InputField* field = FieldOf(go);
  if (!field) return;
  auto h = Hold(std::move(func), {});
  // The aliasing pointer shows the validator only the function but shares ownership of the whole
  // Handler, so a Release also empties what the validator sees. The id is kept so that OnDestroy
  // can take off exactly this validator.
  const uint64_t id = field->AddValidator(lua::TextValidator(std::shared_ptr<const lua::Function>(h, &h->func)));
  validators_.push_back({engine::Ref<engine::InputField>(field), id});
}

// With an AnimationEventManager already on the object, this only registers the function and atTime
// is not used. Otherwise a time and a ClipPlayer are both required before the component is added.
// The clip event then calls AnimationEventManager::Event with funcName as its text, which finds
// the function registered below.
void LuaBehaviour::AddEvent(engine::SceneObject* obj, const std::string& funcName, lua::Function func, lua::Table table,
                            std::optional<float> atTime) {
  if (!obj || !func) return;
  auto* events = obj->GetComponent<AnimationEventManager>();
  if (!events) {
    if (!atTime) return;
    auto* player = obj->GetComponent<engine::ClipPlayer>();
    if (!player) return;
    events = obj->AddComponent<AnimationEventManager>();
    if (player->clip()) player->AddEvent({*atTime, "Event", funcName});
  }
  events->AddEvent(funcName, std::move(func), std::move(table));
}

void LuaBehaviour::RemoveClick(engine::SceneObject* go) { RemoveKeyed(buttons, go, &engine::Button::onClick); }

void LuaBehaviour::RemoveLongPress(engine::SceneObject* go) {
  RemoveKeyed(buttonsLP, go, &ButtonLongPressListener::onLongPress);
}

void LuaBehaviour::Clear(Map& map) {
  // Released first, then dropped: a listener still attached finds nothing to call.
  Map taken = std::move(map);
  // A moved-from map has no guaranteed content, so it is emptied explicitly.
  map.clear();
  for (auto& [key, h] : taken) h->Release();
}

void LuaBehaviour::ClearClick() { Clear(buttons); }
void LuaBehaviour::ClearLongPress() { Clear(buttonsLP); }

void LuaBehaviour::RemoveScrollRect(engine::SceneObject* go) {
  if (!go) return;
  auto* scroll = go->GetComponent<engine::ScrollView>();
  if (!scroll) {
    engine::Log::Error(go->name + "找不到ScrollRect组件");
    return;
  }
  // Drops every listener on the view. Handlers that lose their last owner here expire and are
  // swept at the next Hold.
  scroll->onValueChanged.RemoveAllListeners();
}

void LuaBehaviour::RemoveInputFieldEndEditHandler(engine::SceneObject* go) {
  if (!go) return;
  if (engine::InputField* field = FieldOf(go)) field->onEndEdit.RemoveAllListeners();
}

void LuaBehaviour::RemoveAllListeners(engine::SceneObject* go) {
  if (!go) return;
  // Clears the trigger's entries of all kinds, whoever added them.
  if (auto* trigger = go->GetComponent<engine::EventTrigger>()) trigger->RemoveAllEntries();
}

// The maps go first; the handed_ loop then reaches handlers that no map holds, such as those of
// scroll views, triggers and input fields. The controls may outlive this component, so their
// listeners stay attached but empty, while validators are removed by id. A control destroyed
// earlier leaves a dead reference, which the checks skip.
void LuaBehaviour::OnDestroy() {
  ClearClick();
  ClearLongPress();
  // What the controls still hold dies with this component too.
  for (auto& w : handed_)
    if (auto h = w.lock()) h->Release();
  handed_.clear();
  for (auto& v : validators_)
    if (engine::InputField* f = v.field.Get()) f->RemoveValidator(v.id);
  validators_.clear();
  Util::ClearMemory();
  engine::Log::Info("~" + sceneObject()->name + " was destroy!");
}

}  // namespace shell
