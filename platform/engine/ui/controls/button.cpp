#include "engine/ui/controls/button.h"

namespace engine {

bool Button::Press() {
  if (!AcceptsInput()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace engine
