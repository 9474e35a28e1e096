/*
 * Funnels left clicks and submits into one press, which checks AcceptsInput before it invokes
 * onClick.
 */
#include "engine/ui/controls/button.h"

namespace engine {

bool Button::Press() {
  if (!AcceptsInput()) return false;
  onClick.Invoke();
  return true;
}

void Button::OnPointerClick(PointerEvent& event) {
  if (event.button == PointerButton::Left) Press();
}

void Button::OnSubmit(UiEvent&) { Press(); }

}  // namespace engine
