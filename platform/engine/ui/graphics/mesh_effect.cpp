/*
 * Passes an effect's change on to the graphic on its object, if there is one.
 */
#include "engine/ui/graphics/mesh_effect.h"

#include "engine/scene_object.h"
#include "engine/ui/graphics/graphic.h"

namespace engine {

void MeshEffect::MarkGraphicDirty() {
  if (auto* object = sceneObject())
    if (auto* graphic = object->GetComponent<Graphic>()) graphic->MarkMeshDirty();
}

}  // namespace engine
