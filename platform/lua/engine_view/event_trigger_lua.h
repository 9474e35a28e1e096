#pragma once
// Script face of EventTrigger: entries with Lua listeners that get the
// event's data as a table (see event_trigger_lua.cpp).
#include "lua/class.h"

namespace lua {

// After BindDescribed(state, "EventTrigger").
void BindEventTrigger(State& state);

}  // namespace lua
