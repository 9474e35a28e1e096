#include "engine/ui/graphic.h"

#include "engine/scene_object.h"

namespace engine {

UiRect* Graphic::uiRect() const { return sceneObject() ? sceneObject()->uiRect() : nullptr; }

}  // namespace engine
