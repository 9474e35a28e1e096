#pragma once
#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Button : public Selectable {
  APPCRADLE_OBJECT(Button, Selectable)

 public:
  Event<> onClick;

  // A user's click: invokes onClick when the button accepts input. True
  // when it did.
  bool Press();
};

}  // namespace engine
