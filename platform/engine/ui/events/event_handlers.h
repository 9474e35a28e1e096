#pragma once
// One interface per event kind. A component receives an event by deriving
// from its interface; the event system sends each event to the nearest
// object up the hierarchy from the hit object that has a handler for it,
// and there to every enabled component of the object that handles it.
#include "engine/ui/events/pointer_event.h"

namespace engine {

#define APPCRADLE_EVENT_HANDLER(Interface, Method, Data) \
  class Interface {                                      \
   public:                                               \
    virtual void Method(Data& event) = 0;                \
                                                         \
   protected:                                            \
    ~Interface() = default;                              \
  };

APPCRADLE_EVENT_HANDLER(PointerEnterHandler, OnPointerEnter, PointerEvent)
APPCRADLE_EVENT_HANDLER(PointerExitHandler, OnPointerExit, PointerEvent)
APPCRADLE_EVENT_HANDLER(PointerDownHandler, OnPointerDown, PointerEvent)
APPCRADLE_EVENT_HANDLER(PointerUpHandler, OnPointerUp, PointerEvent)
APPCRADLE_EVENT_HANDLER(PointerClickHandler, OnPointerClick, PointerEvent)
APPCRADLE_EVENT_HANDLER(DragHandler, OnDrag, PointerEvent)
APPCRADLE_EVENT_HANDLER(DropHandler, OnDrop, PointerEvent)
APPCRADLE_EVENT_HANDLER(ScrollHandler, OnScroll, PointerEvent)
APPCRADLE_EVENT_HANDLER(UpdateSelectedHandler, OnUpdateSelected, UiEvent)
APPCRADLE_EVENT_HANDLER(SelectHandler, OnSelect, UiEvent)
APPCRADLE_EVENT_HANDLER(DeselectHandler, OnDeselect, UiEvent)
APPCRADLE_EVENT_HANDLER(MoveHandler, OnMove, AxisEvent)
APPCRADLE_EVENT_HANDLER(InitialisePotentialDragHandler, OnInitialisePotentialDrag, PointerEvent)
APPCRADLE_EVENT_HANDLER(BeginDragHandler, OnBeginDrag, PointerEvent)
APPCRADLE_EVENT_HANDLER(EndDragHandler, OnEndDrag, PointerEvent)
APPCRADLE_EVENT_HANDLER(SubmitHandler, OnSubmit, UiEvent)
APPCRADLE_EVENT_HANDLER(CancelHandler, OnCancel, UiEvent)

#undef APPCRADLE_EVENT_HANDLER

}  // namespace engine
