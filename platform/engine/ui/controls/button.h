#pragma once
// A push button: onClick fires on a left click released over it, and on
// submit while it is selected.
#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class Button : public Control, public PointerClickHandler, public SubmitHandler {
  APPCRADLE_OBJECT(Button, Control)

 public:
  Event<> onClick;

  // A click for a user: invokes onClick when the button accepts input.
  // True when it did.
  bool Press();

  void OnPointerClick(PointerEvent& event) override;
  void OnSubmit(UiEvent& event) override;
};

}  // namespace engine
