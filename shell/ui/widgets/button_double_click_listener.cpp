#include "shell/ui/widgets/button_double_click_listener.h"

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/controls/button.h"

namespace shell {

void ButtonDoubleClickListener::Awake() { button_ = sceneObject()->GetComponent<engine::Button>(); }

void ButtonDoubleClickListener::OnPointerClick(engine::PointerEvent&) { Click(); }

void ButtonDoubleClickListener::Click() {
  const double now = engine::Time::realTimeSinceStartAsDouble();
  if (now - firstClickTime_ > doubleClickDuration) {
    clicks_ = 1;
    firstClickTime_ = now;
    return;
  }
  ++clicks_;
  if (clicks_ == 1) {
    firstClickTime_ = now;  // the first click after a completed double click
    return;
  }
  clicks_ = 0;
  // Without a button there is nothing to make it non-interactable.
  engine::Button* b = button_.Get();
  if (!b || b->IsInteractable()) onDoubleClick.Invoke();
}

}  // namespace shell
