// Script face of the UI layer's objects that are no components (the
// components' classes are made by BindComponentClasses from their
// descriptions, ui_script_components.cpp adding what takes Lua functions).
#include "lua/engine_view/ui_lua.h"

#include "engine/ui/controls/screen_keyboard.h"

namespace lua {

void BindUi(State& state) {
  BindAnimation(state);
  // Not a component: what an input field hands to the end of an edit.
  lua::Class<engine::ScreenKeyboard>(state, "ScreenKeyboard")
      .Property("text", &engine::ScreenKeyboard::text)
      .Property("active", &engine::ScreenKeyboard::active)
      .Property("done", &engine::ScreenKeyboard::done)
      .Property("wasCanceled", &engine::ScreenKeyboard::wasCanceled);
}

}  // namespace lua
