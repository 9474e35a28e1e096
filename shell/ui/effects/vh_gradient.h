#pragma once
// Colours the mesh of the graphic on its object with a vertical gradient:
// each vertex gets the colour between bottomColor (at the lowest vertex)
// and topColor (at the highest) by its height, replacing its own colour.
// A text is coloured as a whole, so its lower lines come out darker with
// the defaults. A mesh without height (every vertex at one y) takes
// topColor.
#include "engine/math.h"
#include "engine/ui/graphics/mesh_effect.h"

namespace shell {

class VHGradient : public engine::MeshEffect {
  APPCRADLE_OBJECT(VHGradient, engine::MeshEffect)

 public:
  engine::Color topColor = engine::Color::white();
  engine::Color bottomColor{0, 0, 0, 1};

  // Nothing changes when the component is not active and enabled or the
  // mesh is empty.
  void ModifyMesh(engine::MeshBuilder& mesh) override;

  // Setters that rebuild the graphic's mesh at the next canvas update.
  void SetTopColor(engine::Color value);
  void SetBottomColor(engine::Color value);
};

}  // namespace shell
