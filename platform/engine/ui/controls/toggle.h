#pragma once
// An on/off switch. onValueChanged fires only when the state changes.
#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class Toggle : public Control {
  APPCRADLE_OBJECT(Toggle, Control)

 public:
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);
  void SetIsOnWithoutNotify(bool value) { isOn_ = value; }

  // A user's click: flips the state when the toggle accepts input. True
  // when it did.
  bool Press();

 private:
  bool isOn_ = true;
};

}  // namespace engine
