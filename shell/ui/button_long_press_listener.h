#pragma once
// A long-press event for a button: a press held for holdDuration seconds
// of wall-clock time fires onLongPress once (when the button is
// interactable). The press is checked at once and then every 0.1 s, so the
// event comes at the first check past holdDuration. The button's own click
// on release still happens.
#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {
class Button;
}

namespace shell {

class ButtonLongPressListener : public engine::Behaviour,
                                public engine::PointerDownHandler,
                                public engine::PointerUpHandler {
  APPCRADLE_OBJECT(ButtonLongPressListener, engine::Behaviour)

 public:
  float holdDuration = 0.5f;
  engine::Event<> onLongPress;

  bool isPointerDown() const { return isPointerDown_; }
  bool isLongPressed() const { return isLongPressed_; }
  engine::Button* button() const { return button_.Get(); }

  void OnPointerDown(engine::PointerEvent& event) override;
  void OnPointerUp(engine::PointerEvent& event) override;

  void Awake() override;
  // Hidden while pressed (often by its own handler), it gets no pointer-up:
  // the press ends here, so the next one starts afresh.
  void OnDisable() override;

 private:
  engine::Routine WatchPress();

  bool isPointerDown_ = false;
  bool isLongPressed_ = false;
  double pressTime_ = 0;
  engine::Ref<engine::Button> button_;
  engine::WaitRealSeconds delay_{0.1f};
};

}  // namespace shell
