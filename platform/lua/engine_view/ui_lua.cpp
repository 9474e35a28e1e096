// Script face of the UI controls: their Lua classes are made from the
// controls' descriptions (engine/ui/ui_components.cpp).
#include "lua/engine_view/ui_lua.h"

#include "engine/ui/controls/screen_keyboard.h"
#include "engine/ui/ui_components.h"
#include "lua/engine_view/described_lua.h"
#include "lua/engine_view/event_trigger_lua.h"
#include "lua/engine_view/input_field_lua.h"

namespace lua {

void BindUi(State& state) {
  engine::RegisterUiComponents();  // the classes are made from their descriptions
  // Bases first; each name brings its bases along anyway.
  for (const char* type : {"Graphic", "Image", "RawImage", "Mask", "RectMask", "Text", "RichTextLabel", "CanvasGroup",
                           "Control", "Button", "Toggle", "ToggleGroup", "InputField", "Dropdown", "Slider",
                           "Scrollbar", "ScrollView", "EventTrigger"})
    BindDescribed(state, type);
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
