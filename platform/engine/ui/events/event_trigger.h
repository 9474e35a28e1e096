#pragma once
// Receives every event kind and hands each to the entries listening for
// it, in entry order. An entry is an event kind and an event whose
// listeners (persistent ones from a template, run-time ones from code or
// scripts) get the event's data; a pointer kind's data is a PointerEvent,
// a move's an AxisEvent.
#include <functional>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/events/event_handlers.h"
#include "engine/ui/events/event_kind.h"

namespace engine {

class EventTrigger : public Behaviour,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public DragHandler,
                     public DropHandler,
                     public ScrollHandler,
                     public UpdateSelectedHandler,
                     public SelectHandler,
                     public DeselectHandler,
                     public MoveHandler,
                     public InitialisePotentialDragHandler,
                     public BeginDragHandler,
                     public EndDragHandler,
                     public SubmitHandler,
                     public CancelHandler {
  APPCRADLE_OBJECT(EventTrigger, Behaviour)

 public:
  struct Entry {
    EventKind eventID = EventKind::PointerClick;
    Event<UiEvent*> callback;
  };
  std::vector<Entry> triggers;

  // Appends an entry for `kind` with `listener` as its run-time listener.
  void AddListener(EventKind kind, std::function<void(UiEvent&)> listener);
  // Empties the entry list.
  void RemoveAllEntries() { triggers.clear(); }

  void OnPointerEnter(PointerEvent& e) override { Send(EventKind::PointerEnter, e); }
  void OnPointerExit(PointerEvent& e) override { Send(EventKind::PointerExit, e); }
  void OnPointerDown(PointerEvent& e) override { Send(EventKind::PointerDown, e); }
  void OnPointerUp(PointerEvent& e) override { Send(EventKind::PointerUp, e); }
  void OnPointerClick(PointerEvent& e) override { Send(EventKind::PointerClick, e); }
  void OnDrag(PointerEvent& e) override { Send(EventKind::Drag, e); }
  void OnDrop(PointerEvent& e) override { Send(EventKind::Drop, e); }
  void OnScroll(PointerEvent& e) override { Send(EventKind::Scroll, e); }
  void OnUpdateSelected(UiEvent& e) override { Send(EventKind::UpdateSelected, e); }
  void OnSelect(UiEvent& e) override { Send(EventKind::Select, e); }
  void OnDeselect(UiEvent& e) override { Send(EventKind::Deselect, e); }
  void OnMove(AxisEvent& e) override { Send(EventKind::Move, e); }
  void OnInitialisePotentialDrag(PointerEvent& e) override { Send(EventKind::InitialisePotentialDrag, e); }
  void OnBeginDrag(PointerEvent& e) override { Send(EventKind::BeginDrag, e); }
  void OnEndDrag(PointerEvent& e) override { Send(EventKind::EndDrag, e); }
  void OnSubmit(UiEvent& e) override { Send(EventKind::Submit, e); }
  void OnCancel(UiEvent& e) override { Send(EventKind::Cancel, e); }

 private:
  void Send(EventKind kind, UiEvent& data);
};

}  // namespace engine
