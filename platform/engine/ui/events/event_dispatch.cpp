/*
 * Delivers an event to the components of one object, or of the nearest ancestor able to take it.
 * Dispatch maps a kind to its interface, data type and method, and Send performs the casts and the
 * call. The same pair answers whether a component handles a kind when the data is null, so asking
 * and sending cannot disagree on the interface.
 */
#include "engine/ui/events/event_dispatch.h"

#include <exception>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine::EventDispatch {
namespace {

// M is the interface method to call, fixed at compile time. The casts to H and D happen at run
// time, so a component without the interface or data of another type yields false.
template <class H, class D, void (H::*M)(D&)>
bool Send(Component* c, UiEvent* data) {
  auto* handler = dynamic_cast<H*>(c);
  if (!handler) return false;
  if (!data) return true;  // only asked whether it handles the kind
  auto* d = dynamic_cast<D*>(data);
  if (!d) return false;
  (handler->*M)(*d);
  return true;
}

// Calls the handler when `data` is given; without, only tells whether `c`
// handles `kind`.
bool Dispatch(Component* c, EventKind kind, UiEvent* data) {
  switch (kind) {
    case EventKind::PointerEnter:
      return Send<PointerEnterHandler, PointerEvent, &PointerEnterHandler::OnPointerEnter>(c, data);
    case EventKind::PointerExit:
      return Send<PointerExitHandler, PointerEvent, &PointerExitHandler::OnPointerExit>(c, data);
    case EventKind::PointerDown:
      return Send<PointerDownHandler, PointerEvent, &PointerDownHandler::OnPointerDown>(c, data);
    case EventKind::PointerUp: return Send<PointerUpHandler, PointerEvent, &PointerUpHandler::OnPointerUp>(c, data);
    case EventKind::PointerClick:
      return Send<PointerClickHandler, PointerEvent, &PointerClickHandler::OnPointerClick>(c, data);
    case EventKind::Drag: return Send<DragHandler, PointerEvent, &DragHandler::OnDrag>(c, data);
    case EventKind::Drop: return Send<DropHandler, PointerEvent, &DropHandler::OnDrop>(c, data);
    case EventKind::Scroll: return Send<ScrollHandler, PointerEvent, &ScrollHandler::OnScroll>(c, data);
    case EventKind::UpdateSelected:
      return Send<UpdateSelectedHandler, UiEvent, &UpdateSelectedHandler::OnUpdateSelected>(c, data);
    case EventKind::Select: return Send<SelectHandler, UiEvent, &SelectHandler::OnSelect>(c, data);
    case EventKind::Deselect: return Send<DeselectHandler, UiEvent, &DeselectHandler::OnDeselect>(c, data);
    case EventKind::Move: return Send<MoveHandler, AxisEvent, &MoveHandler::OnMove>(c, data);
    case EventKind::InitialisePotentialDrag:
      return Send<InitialisePotentialDragHandler, PointerEvent,
                  &InitialisePotentialDragHandler::OnInitialisePotentialDrag>(c, data);
    case EventKind::BeginDrag: return Send<BeginDragHandler, PointerEvent, &BeginDragHandler::OnBeginDrag>(c, data);
    case EventKind::EndDrag: return Send<EndDragHandler, PointerEvent, &EndDragHandler::OnEndDrag>(c, data);
    case EventKind::Submit: return Send<SubmitHandler, UiEvent, &SubmitHandler::OnSubmit>(c, data);
    case EventKind::Cancel: return Send<CancelHandler, UiEvent, &CancelHandler::OnCancel>(c, data);
  }
  return false;
}

// A component that is not a Behaviour has no enabled state of its own and counts while its object
// is active.
bool Enabled(const Component* c) {
  if (!c || c->IsDestroyed()) return false;
  const auto* b = dynamic_cast<const Behaviour*>(c);
  return b ? b->isActiveAndEnabled() : c->sceneObject() && c->sceneObject()->activeInHierarchy();
}

}  // namespace

bool Execute(SceneObject* target, EventKind kind, UiEvent& data) {
  if (IsNull(target)) return false;
  // Keeps the object's memory valid through the walk, even when a handler destroys it.
  const auto keep = target->shared();
  bool handled = false;
  for (size_t i = 0; i < target->components().size() && !target->IsDestroyed(); ++i) {
    // A copy, so the component outlives its own handler if that handler removes it.
    const std::shared_ptr<Component> c = target->components()[i];
    // Enabled is asked at each step, so a handler can disable a later component before its turn.
    if (!Enabled(c.get()) || !Dispatch(c.get(), kind, nullptr)) continue;
    try {
      handled |= Dispatch(c.get(), kind, &data);
    } catch (const std::exception& e) {
      // A handler that threw still counts as having taken the event.
      handled = true;
      Log::Error(std::string("event ") + std::string(EventKindName(kind)) + " on " + Log::Value(target->name) + ": " +
                 Log::Value(e.what()));
    }
  }
  return handled;
}

bool CanHandle(const SceneObject* target, EventKind kind) {
  if (IsNull(target)) return false;
  for (const auto& c : target->components())
    if (Enabled(c.get()) && Dispatch(c.get(), kind, nullptr)) return true;
  return false;
}

// The search starts at the target itself: for a label inside a button, a click finds the button
// when the label has no click handler.
SceneObject* GetEventHandler(SceneObject* target, EventKind kind) {
  if (IsNull(target)) return nullptr;
  for (Transform* t = target->transform(); t; t = t->parent())
    if (CanHandle(t->sceneObject(), kind)) return t->sceneObject();
  return nullptr;
}

SceneObject* ExecuteHierarchy(SceneObject* target, EventKind kind, UiEvent& data) {
  SceneObject* handler = GetEventHandler(target, kind);
  if (!handler) return nullptr;
  // Needed for the IsDestroyed question after the handlers have run. A destroyed handler is
  // reported as null, so callers do not store it.
  const auto keep = handler->shared();
  Execute(handler, kind, data);
  return handler->IsDestroyed() ? nullptr : handler;
}

}  // namespace engine::EventDispatch
