#pragma once
#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class Button : public Control {
  APPCRADLE_OBJECT(Button, Control)

 public:
  Event<> onClick;

  // A user's click: invokes onClick when the button accepts input. True
  // when it did.
  bool Press();
};

}  // namespace engine
