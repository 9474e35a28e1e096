#pragma once
// Script face of EventTrigger: entries with Lua listeners that get the
// event's data as a table (see event_trigger_lua.cpp).
#include "engine/ui/events/event_kind.h"
#include "lua/class.h"
#include "lua/stack.h"

namespace engine {
struct UiEvent;
}

namespace lua {

// An event's data as a listener gets it: pushed as a table read at that
// moment (fields in event_trigger_lua.cpp), so a Lua function given to
// another component can be called with it too:
//   held->TryCall(go, lua::EventDataView{kind, &event});
struct EventDataView {
  engine::EventKind kind;
  const engine::UiEvent* data;
};

template <>
struct Stack<EventDataView> {
  static void Push(lua_State* L, const EventDataView& view);
};

// After BindDescribed(state, "EventTrigger").
void BindEventTrigger(State& state);

}  // namespace lua
