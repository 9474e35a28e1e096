#include "engine/ui/graphic.h"

#include "engine/game_object.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return gameObject() ? gameObject()->rectTransform() : nullptr; }

}  // namespace engine
