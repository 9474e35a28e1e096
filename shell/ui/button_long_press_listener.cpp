/*
 * Times a press with a routine that OnPointerDown starts and that ends once the shared flags say
 * the press is over or has fired.
 */
#include "shell/ui/button_long_press_listener.h"

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/controls/button.h"

namespace shell {

void ButtonLongPressListener::Awake() { button_ = sceneObject()->GetComponent<engine::Button>(); }

void ButtonLongPressListener::OnPointerDown(engine::PointerEvent&) {
  isPointerDown_ = true;
  pressTime_ = engine::Time::realTimeSinceStartAsDouble();
  StartRoutine(WatchPress());
}

void ButtonLongPressListener::OnDisable() {
  isPointerDown_ = false;
  isLongPressed_ = false;
}

void ButtonLongPressListener::OnPointerUp(engine::PointerEvent&) {
  isPointerDown_ = false;
  isLongPressed_ = false;
}

engine::Routine ButtonLongPressListener::WatchPress() {
  while (isPointerDown_ && !isLongPressed_) {
    if (engine::Time::realTimeSinceStartAsDouble() - pressTime_ >= holdDuration) {
      // Set before the handlers run: one that hides this object brings on OnDisable, which clears
      // the flag. Set afterwards, it would stay true and block the next press.
      isLongPressed_ = true;
      // Without a button there is nothing to make it non-interactable.
      engine::Button* b = button_.Get();
      if (!b || b->IsInteractable()) onLongPress.Invoke();
      co_return;
    }
    co_await delay_;
  }
}

}  // namespace shell
