#pragma once
// Sending one event kind to scene objects. A handler is an enabled
// component (isActiveAndEnabled) implementing the kind's interface of
// event_handlers.h. Handlers may destroy anything, their own object
// included: components are walked by index and the walk ends once the
// object is gone. A handler that throws is logged and the others still run.
#include "engine/ui/events/event_handlers.h"
#include "engine/ui/events/event_kind.h"

namespace engine {

class SceneObject;

namespace EventDispatch {

// Sends `kind` to every handler on `target` itself. True when there was
// one. Data of the wrong type for the kind (a UiEvent for a click) reaches
// nobody.
bool Execute(SceneObject* target, EventKind kind, UiEvent& data);
// True when `target` has an enabled handler for `kind`.
bool CanHandle(const SceneObject* target, EventKind kind);
// The nearest object from `target` up the hierarchy that has a handler.
SceneObject* GetEventHandler(SceneObject* target, EventKind kind);
// Execute on GetEventHandler(target); the object that took it, or null.
SceneObject* ExecuteHierarchy(SceneObject* target, EventKind kind, UiEvent& data);

}  // namespace EventDispatch
}  // namespace engine
