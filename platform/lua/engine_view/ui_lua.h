#pragma once
// Script face of the UI controls: Graphic, Image, RawImage, Mask, RectMask,
// Text, RichTextLabel, CanvasGroup, Control, Button, Toggle, ToggleGroup,
// InputField (with Lua validators, input_field_lua.h), Dropdown, Slider,
// Scrollbar, ScrollView, EventTrigger, ClipPlayer and the ScreenKeyboard,
// made from their descriptions (see described_lua.h). Bound after OpenEngineView (they derive from
// Behaviour), so GetComponent("Text") hands out a Text.
//
// Control events are reached as fields and take Lua functions as run-time
// listeners: button.onClick:AddListener(function() ... end).
#include "lua/class.h"

namespace lua {

void BindUi(State& state);
// ClipPlayer and AnimationClip (called by BindUi).
void BindAnimation(State& state);

}  // namespace lua
