#pragma once
// The event data EventTrigger's Lua listeners get, as a table (fields in
// event_trigger_lua.cpp).
#include "engine/ui/events/event_kind.h"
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

}  // namespace lua
