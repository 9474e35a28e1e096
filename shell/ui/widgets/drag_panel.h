#pragma once
// Hands the drags of a UI element to script functions: at the start the
// object that took the press (the object hit, when no handler took it) and
// the pointer's screen position, then each movement since the last event,
// and at the end the last movement. A function that is not set is skipped;
// one that destroys the panel ends the drag there.
#include "engine/component.h"
#include "engine/ui/events/event_handlers.h"
#include "lua/value.h"

namespace shell {

class DragPanel : public engine::Behaviour,
                  public engine::BeginDragHandler,
                  public engine::DragHandler,
                  public engine::EndDragHandler {
  APPCRADLE_OBJECT(DragPanel, engine::Behaviour)

 public:
  lua::Function onBeginDragDel;  // (object, {x=, y=})
  lua::Function onDragDel;       // ({x=, y=})
  lua::Function onDragEndDel;    // ({x=, y=})

  void OnBeginDrag(engine::PointerEvent& event) override;
  void OnDrag(engine::PointerEvent& event) override;
  void OnEndDrag(engine::PointerEvent& event) override;
};

}  // namespace shell
