#pragma once
// Script face of the UI layer's objects that are no components: the
// AnimationClip assets and the ScreenKeyboard (the components' classes are
// made by BindComponentClasses from their descriptions).
//
// Control events are reached as fields and take Lua functions as run-time
// listeners: button.onClick:AddListener(function() ... end).
#include "lua/class.h"

namespace lua {

void BindUi(State& state);
// AnimationClip (called by BindUi).
void BindAnimation(State& state);

}  // namespace lua
