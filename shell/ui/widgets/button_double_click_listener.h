#pragma once
// A double-click event for a button: a second click within
// doubleClickDuration seconds of the first (wall-clock time, the engine's
// real-time clock) fires onDoubleClick when the button is interactable; the
// click after it starts a new sequence. The button's own clicks still fire.
#include <cstdint>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {
class Button;
}

namespace shell {

class ButtonDoubleClickListener : public engine::Behaviour, public engine::PointerClickHandler {
  APPCRADLE_OBJECT(ButtonDoubleClickListener, engine::Behaviour)

 public:
  float doubleClickDuration = 0.4f;
  engine::Event<> onDoubleClick;

  void OnPointerClick(engine::PointerEvent& event) override;
  // The click as the event system's would be, for a script clicking for a player.
  void Click();
  void Awake() override;

  int clicks() const { return clicks_; }
  double firstClickTime() const { return firstClickTime_; }
  engine::Button* button() const { return button_.Get(); }

 private:
  uint8_t clicks_ = 0;
  double firstClickTime_ = 0;
  engine::Ref<engine::Button> button_;
};

}  // namespace shell
