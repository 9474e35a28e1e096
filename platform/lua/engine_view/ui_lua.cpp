// Script face of the UI layer beyond its component descriptions (the
// classes themselves are made by BindComponentClasses): what takes Lua
// functions, which the UI layer below the scripts cannot name, and the
// objects that are no components.
#include "lua/engine_view/ui_lua.h"

#include "engine/ui/controls/screen_keyboard.h"
#include "lua/engine_view/event_trigger_lua.h"
#include "lua/engine_view/input_field_lua.h"

namespace lua {

void BindUi(State& state) {
  BindAnimation(state);
  BindEventTrigger(state);
  BindInputFieldValidators(state);
  // Not a component: what an input field hands to the end of an edit.
  lua::Class<engine::ScreenKeyboard>(state, "ScreenKeyboard")
      .Property("text", &engine::ScreenKeyboard::text)
      .Property("active", &engine::ScreenKeyboard::active)
      .Property("done", &engine::ScreenKeyboard::done)
      .Property("wasCanceled", &engine::ScreenKeyboard::wasCanceled);
}

}  // namespace lua
