#pragma once
// A component that changes the mesh of the graphic on its object after the
// graphic built it. Every enabled effect runs, in component order; changing
// an effect's settings marks the graphic's vertices dirty.
#include "engine/component.h"

namespace engine {

class MeshBuilder;

class MeshEffect : public Behaviour {
  APPCRADLE_OBJECT(MeshEffect, Behaviour)

 public:
  virtual void ModifyMesh(MeshBuilder& mesh) = 0;

  void OnEnable() override { MarkGraphicDirty(); }
  void OnDisable() override { MarkGraphicDirty(); }

 protected:
  MeshEffect() = default;
  // Rebuilds the graphic's mesh at the next canvas update.
  void MarkGraphicDirty();
};

}  // namespace engine
