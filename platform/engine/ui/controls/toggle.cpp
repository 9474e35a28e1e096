#include "engine/ui/controls/toggle.h"

namespace engine {

void Toggle::SetIsOn(bool value) {
  if (isOn_ == value) return;
  isOn_ = value;
  onValueChanged.Invoke(isOn_);
}

bool Toggle::Press() {
  if (!AcceptsInput()) return false;
  SetIsOn(!isOn_);
  return true;
}

}  // namespace engine
