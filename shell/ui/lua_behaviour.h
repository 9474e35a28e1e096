#pragma once
// Ties a scene object to the Lua table named like it: "Awake" (with the
// object) when the component is made, "Start" before its first frame,
// "OnClick" from OnClick/OnClickEvent; and lets the scripts hang Lua
// functions on the controls under it.
//
// Clicks, sliders and toggles share one registration per control (keyed by
// its object's instance id), long presses have their own. Every function
// and table handed in belongs to this component: ClearClick/ClearLongPress
// release the ones of their map (the control listeners stay and, finding
// their function released, call nothing), and destruction releases all of
// them, wherever the controls are.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/object.h"
#include "framework/manager_base.h"
#include "lua/value.h"

namespace engine {
class InputField;
class SceneObject;
}  // namespace engine

namespace shell {

class LuaBehaviour : public framework::View {
  APPCRADLE_OBJECT(LuaBehaviour, framework::View)

 public:
  // A script function and the table passed back with it.
  struct Handler {
    lua::Function func;
    lua::Table table;
    void Release() {
      func.Dispose();
      table.Dispose();
    }
  };

  std::string data;  // for templates; the shell does not read it

  void Awake() override;
  void Start() override;
  void OnClick();
  void OnClickEvent(engine::SceneObject* go);

  void AddClick(engine::SceneObject* go, lua::Function func, lua::Table table = {});
  void AddLongPress(engine::SceneObject* go, lua::Function func, lua::Table table = {});
  void AddSlider(engine::SceneObject* go, lua::Function func, lua::Table table = {});
  void AddToggle(engine::SceneObject* go, lua::Function func, lua::Table table = {});
  void AddScrollRect(engine::SceneObject* go, lua::Function func, lua::Table table = {});
  void AddListener(engine::SceneObject* go, int eventID, lua::Function func);
  void AddInputFieldEndEditHandler(engine::SceneObject* go, lua::Function func);
  void AddInputFieldValueChangedHandler(engine::SceneObject* go, lua::Function func);
  void AddInputFieldValidateInputHandler(engine::SceneObject* go, lua::Function func);
  // Without atTime only the handler is registered, and only on an object
  // that already has its animation event manager.
  void AddEvent(engine::SceneObject* obj, const std::string& funcName, lua::Function func, lua::Table table,
                std::optional<float> atTime);

  void RemoveClick(engine::SceneObject* go);
  void ClearClick();
  void RemoveLongPress(engine::SceneObject* go);
  void ClearLongPress();
  void RemoveScrollRect(engine::SceneObject* go);
  void RemoveInputFieldEndEditHandler(engine::SceneObject* go);
  void RemoveAllListeners(engine::SceneObject* go);

  int clickCount() const { return static_cast<int>(buttons.size()); }

 protected:
  void OnDestroy() override;

 private:
  using Map = std::map<std::string, std::shared_ptr<Handler>, std::less<>>;
  static std::string KeyOf(const engine::Object* go);
  // A handler for `func`, remembered so that destruction releases it.
  std::shared_ptr<Handler> Hold(lua::Function func, lua::Table table);
  void CallNamed(std::string_view func, engine::SceneObject* arg, bool withArg);
  static void Clear(Map& map);
  // One registration per control in `map`; `missing` (after the object's
  // name) is logged when the object lacks C, unless null.
  template <class C, class... A>
  void AddKeyed(Map& map, engine::SceneObject* go, lua::Function func, lua::Table table, engine::Event<A...> C::*event,
                const char* missing);
  template <class C, class... A>
  void RemoveKeyed(Map& map, engine::SceneObject* go, engine::Event<A...> C::*event);

  Map buttons;
  Map buttonsLP;
  std::vector<std::weak_ptr<Handler>> handed_;
  struct AddedValidator {
    engine::Ref<engine::InputField> field;
    uint64_t id = 0;
  };
  std::vector<AddedValidator> validators_;
};

// Makes LuaBehaviour, LuaFields, LuaClassName, ButtonLongPressListener and
// AnimationEventManager known to object templates (idempotent).
void RegisterScriptBound();

}  // namespace shell
