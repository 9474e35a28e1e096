#pragma once
// Base of everything on a UI object that would be drawn: a colour and
// whether pointer hits may land on it. Only its derived types are added.
//
// A change marks the graphic dirty (its layout, its material, its
// vertices); the canvas update of the frame rebuilds each dirty graphic
// once, the layout of all of them first, then their material and mesh.
// Nothing is rebuilt when nothing changed.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/mesh/mesh.h"

namespace engine {

class MeshBuilder;
class TextureBase;
class UiRect;

class Graphic : public Behaviour, public CanvasElement {
  APPCRADLE_OBJECT(Graphic, Behaviour)

 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The object's UiRect (null on a plain Transform).
  UiRect* uiRect() const;

  void SetLayoutDirty();
  void SetVerticesDirty();
  void SetMaterialDirty();
  void SetAllDirty();
  bool layoutDirty() const { return layoutDirty_; }
  bool verticesDirty() const { return verticesDirty_; }
  bool materialDirty() const { return materialDirty_; }

  // The texture the mesh's uv0 samples (a sprite's, a raw image's, a
  // font atlas); null draws in plain vertex colours.
  virtual TextureBase* mainTexture() const { return nullptr; }

  // The mesh of the last rebuild, in the graphic's local space.
  const Mesh& mesh() const { return mesh_; }

  // Run by the canvas update.
  void RebuildLayout() final;
  void RebuildGraphic() final;

  void OnEnable() override;
  void OnDimensionsChanged() override;
  void OnParentChanged() override;

 protected:
  Graphic() = default;
  // What a derived type fills: its layout (preferred sizes), its material
  // and its mesh. Each runs only after the matching change. The builder
  // comes cleared; the mesh effects on the object run over it afterwards.
  virtual void OnRebuildLayout() {}
  virtual void OnUpdateMaterial() {}
  virtual void OnPopulateMesh(MeshBuilder& /*builder*/) {}

 private:
  void UpdateMesh();

  bool layoutDirty_ = false;
  bool verticesDirty_ = false;
  bool materialDirty_ = false;
  bool inLayoutQueue_ = false;
  bool inGraphicQueue_ = false;
  Mesh mesh_;
};

}  // namespace engine
