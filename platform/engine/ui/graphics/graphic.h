#pragma once
// Base of everything on a UI object that would be drawn: a colour, a
// material and whether pointer hits may land on it. Only its derived types
// are added.
//
// A change marks the graphic dirty (its layout, its material, its
// vertices); the canvas update of the frame rebuilds each dirty graphic
// once, the layout of all of them first, then their material and mesh.
// Nothing is rebuilt when nothing changed.
#include <memory>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui/mesh/mesh.h"

namespace engine {

class Canvas;
class Material;
class MeshBuilder;
class TextureBase;
class UiRect;

class Graphic : public Behaviour, public CanvasElement {
  APPCRADLE_OBJECT(Graphic, Behaviour)

 public:
  bool hitTarget = true;

  Color color() const { return color_; }
  // Marks the vertices dirty when the colour changes.
  void SetColor(Color value);

  // The material set on this graphic, or null (then defaultMaterial() draws).
  const std::shared_ptr<Material>& customMaterial() const { return material_; }
  // The material set, else defaultMaterial().
  std::shared_ptr<Material> material() const;
  // Null goes back to the default; marks the material dirty on a change.
  void SetMaterial(std::shared_ptr<Material> value);
  // What draws a graphic without a material of its own: the shared UI
  // material (shader "UI/Standard").
  virtual std::shared_ptr<Material> defaultMaterial() const;
  static const std::shared_ptr<Material>& defaultGraphicMaterial();
  // The material a renderer draws with: material() as the graphic's
  // modifiers leave it (none change it yet).
  std::shared_ptr<Material> materialForRendering() const { return material(); }

  // The object's UiRect (null on a plain Transform).
  UiRect* uiRect() const;
  // The nearest enabled canvas at or above the object (null: not drawn).
  Canvas* canvas() const;

  // A local point moved onto the screen's pixel grid when the root canvas
  // is pixel perfect (an overlay or camera canvas); unchanged otherwise.
  Vector2 PixelAdjustPoint(Vector2 point) const;
  // The rectangle (local space) with its corners so adjusted; the plain
  // rectangle without a UiRect.
  Rect GetPixelAdjustedRect() const;

  void MarkLayoutDirty();
  void MarkMeshDirty();
  void MarkMaterialDirty();
  void MarkAllDirty();
  bool verticesDirty() const { return verticesDirty_; }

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
  virtual void BuildMesh(MeshBuilder& /*builder*/) {}
  // Sets a setting the mesh is made from; a new value marks the vertices
  // dirty, and the layout too for a setting that changes preferred sizes
  // (kChangesLayout). True when the value changed.
  static constexpr bool kChangesLayout = true;
  template <class T>
  bool SetMeshSetting(T& setting, const T& value, bool changesLayout = false) {
    if (setting == value) return false;
    setting = value;
    MarkMeshDirty();
    if (changesLayout) MarkLayoutDirty();
    return true;
  }
  // The pixel-adjusted rectangle as one quad in the colour, uv 0..1.
  void AddColouredRect(MeshBuilder& builder) const;

 private:
  void UpdateMesh();

  Color color_ = Color::white();
  std::shared_ptr<Material> material_;

  bool layoutDirty_ = false;
  bool verticesDirty_ = false;
  bool materialDirty_ = false;
  bool inLayoutQueue_ = false;
  bool inGraphicQueue_ = false;
  Mesh mesh_;
};

}  // namespace engine
