#pragma once
// Script face of the automation: the global table Automation, whose
// actions inject real input like a player's hands (see automation_lua.cpp).
#include "lua/class.h"

namespace lua {

void BindAutomation(State& state);

}  // namespace lua
