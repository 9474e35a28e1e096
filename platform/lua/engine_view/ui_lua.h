#pragma once
// Script face of the UI controls: Graphic, Image, Text, Control, Button,
// Toggle, InputField, Dropdown and Slider. Bound after OpenEngineView (they
// derive from Behaviour), so GetComponent("Text") hands out a Text.
//
// Control events are reached as fields and take Lua functions as run-time
// listeners:
//   button.onClick:AddListener(function() ... end)
//   toggle.onValueChanged:AddListener(function(isOn) ... end)
//   button.onClick:RemoveAllListeners()   -- persistent (template) calls stay
//   button.onClick:Invoke()
// A listener lives as long as the control (or until RemoveAllListeners);
// its errors are logged with a traceback and the other listeners still run.
#include "lua/class.h"

namespace lua {

void BindUi(State& state);

}  // namespace lua
