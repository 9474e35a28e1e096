// The table an EventTrigger listener gets (trigger:AddListener, in
// ui_script_components.cpp), read at the moment of the event, not kept up
// to date:
//   pointer kinds: position, delta, pressPosition, scrollDelta ({x=, y=}),
//     pointerId, button (0 left, 1 right, 2 middle), clickCount, clickTime,
//     dragging, clickPending, useDragThreshold, and the objects
//     pointerEnter, pointerPress, pressHitObject, lastPress, pointerDrag,
//     currentHit / pressHit ({gameObject=, screenPosition=})
//     and pressEventCamera / enterEventCamera (nil when gone or none);
//   move: moveVector, moveDir (0 left, 1 up, 2 right, 3 down, 4 none);
//   every kind: eventID, used.
#include "lua/engine_view/event_trigger_lua.h"

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/camera.h"
#include "engine/ui/events/pointer_event.h"
#include "lua/stack.h"

namespace lua {

namespace {

template <class V>
void SetField(lua_State* L, const char* name, const V& value) {
  detail::PushValue(L, value);
  lua_setfield(L, -2, name);
}

void SetRaycast(lua_State* L, const char* name, const engine::RaycastHit& hit) {
  lua_createtable(L, 0, 2);
  SetField(L, "gameObject", hit.object.Get());
  SetField(L, "screenPosition", hit.screenPosition);
  lua_setfield(L, -2, name);
}

}  // namespace

void Stack<EventDataView>::Push(lua_State* L, const EventDataView& view) {
  lua_createtable(L, 0, 24);
  SetField(L, "eventID", static_cast<int>(view.kind));
  SetField(L, "used", view.data->used);
  if (auto* p = dynamic_cast<const engine::PointerEvent*>(view.data)) {
    SetField(L, "position", p->position);
    SetField(L, "delta", p->delta);
    SetField(L, "pressPosition", p->pressPosition);
    SetField(L, "scrollDelta", p->scrollDelta);
    SetField(L, "pointerId", p->pointerId);
    SetField(L, "button", static_cast<int>(p->button));
    SetField(L, "clickCount", p->clickCount);
    SetField(L, "clickTime", p->clickTime);
    SetField(L, "dragging", p->dragging);
    SetField(L, "clickPending", p->clickPending);
    SetField(L, "useDragThreshold", p->useDragThreshold);
    SetField(L, "pointerEnter", p->pointerEnter.Get());
    SetField(L, "pointerPress", p->pointerPress.Get());
    SetField(L, "pressHitObject", p->pressHitObject.Get());
    SetField(L, "lastPress", p->lastPress.Get());
    SetField(L, "pointerDrag", p->pointerDrag.Get());
    SetField(L, "pressEventCamera", p->pressEventCamera.Get());
    SetField(L, "enterEventCamera", p->enterEventCamera.Get());
    SetRaycast(L, "currentHit", p->currentHit);
    SetRaycast(L, "pressHit", p->pressHit);
  } else if (auto* a = dynamic_cast<const engine::AxisEvent*>(view.data)) {
    SetField(L, "moveVector", a->moveVector);
    SetField(L, "moveDir", static_cast<int>(a->moveDirection));
  }
}

}  // namespace lua
