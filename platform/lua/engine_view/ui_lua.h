#pragma once
// Script face of the UI controls beyond their descriptions (their classes
// are made by BindComponentClasses, described_lua.h): the Lua validators of
// InputField (input_field_lua.h), EventTrigger's Lua listeners, the
// AnimationClip assets and the ScreenKeyboard. Bound after the component
// classes, which these reopen.
//
// Control events are reached as fields and take Lua functions as run-time
// listeners: button.onClick:AddListener(function() ... end).
#include "lua/class.h"

namespace lua {

void BindUi(State& state);
// AnimationClip (called by BindUi).
void BindAnimation(State& state);

}  // namespace lua
