#include "engine/ui/graphic.h"

#include "engine/scene_object.h"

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
    OnPopulateMesh();
  }
}

void Graphic::OnEnable() { SetAllDirty(); }

void Graphic::OnDimensionsChanged() {
  SetLayoutDirty();
  SetVerticesDirty();
}

// Another parent may mean another canvas: everything again.
void Graphic::OnParentChanged() { SetAllDirty(); }

}  // namespace engine
