#include "engine/ui/graphics/graphic.h"

#include "engine/scene_object.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/mesh/mesh_effect.h"

namespace engine {

UiRect* Graphic::uiRect() const { return sceneObject() ? sceneObject()->uiRect() : nullptr; }

// Queued once however often it is marked; the queue drops it if it goes.
void Graphic::SetLayoutDirty() {
  layoutDirty_ = true;
  if (inLayoutQueue_ || !isActiveAndEnabled()) return;
  if (auto* registry = CanvasUpdateRegistry::Current()) inLayoutQueue_ = registry->QueueLayout(this, this);
}

void Graphic::SetVerticesDirty() {
  verticesDirty_ = true;
  if (inGraphicQueue_ || !isActiveAndEnabled()) return;
  if (auto* registry = CanvasUpdateRegistry::Current()) inGraphicQueue_ = registry->QueueGraphic(this, this);
}

void Graphic::SetMaterialDirty() {
  materialDirty_ = true;
  if (inGraphicQueue_ || !isActiveAndEnabled()) return;
  if (auto* registry = CanvasUpdateRegistry::Current()) inGraphicQueue_ = registry->QueueGraphic(this, this);
}

void Graphic::SetAllDirty() {
  SetLayoutDirty();
  SetVerticesDirty();
  SetMaterialDirty();
}

// A graphic that was off while it changed still holds its flags; it
// queues itself again when it comes back (OnEnable).
void Graphic::RebuildLayout() {
  inLayoutQueue_ = false;
  if (!layoutDirty_ || !isActiveAndEnabled()) return;
  layoutDirty_ = false;
  OnRebuildLayout();
}

void Graphic::RebuildGraphic() {
  inGraphicQueue_ = false;
  if (!isActiveAndEnabled()) return;
  if (materialDirty_) {
    materialDirty_ = false;
    OnUpdateMaterial();
  }
  if (verticesDirty_ && isActiveAndEnabled()) {
    verticesDirty_ = false;
    UpdateMesh();
  }
}

// One scratch builder for every graphic: rebuilding allocates only when a
// mesh outgrows the largest one so far. A hook or an effect may destroy
// this graphic or others, so the graphic is kept alive to the end and the
// component list is walked by index, re-read each step.
void Graphic::UpdateMesh() {
  static thread_local MeshBuilder builder;
  const auto keepAlive = Ref<Graphic>(this).Lock();
  builder.Clear();
  OnPopulateMesh(builder);
  for (size_t i = 0; !IsDestroyed() && sceneObject() && i < sceneObject()->components().size(); ++i) {
    auto* effect = dynamic_cast<MeshEffect*>(sceneObject()->components()[i].get());
    if (effect && effect->isActiveAndEnabled()) effect->ModifyMesh(builder);
  }
  if (!IsDestroyed()) builder.FillMesh(mesh_);
}

void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::OnDimensionsChanged() {
  SetLayoutDirty();
  SetVerticesDirty();
}

// Another parent may mean another canvas: everything again.
void Graphic::OnParentChanged() { SetAllDirty(); }

}  // namespace engine
