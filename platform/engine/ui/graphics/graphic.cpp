#include "engine/ui/graphics/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/mesh_effect.h"
#include "engine/ui/graphics/quad_mesh.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine {

UiRect* Graphic::uiRect() const { return sceneObject() ? sceneObject()->uiRect() : nullptr; }

Canvas* Graphic::canvas() const {
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* c = t->sceneObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
  return nullptr;
}

void Graphic::SetColor(Color value) { SetMeshSetting(color_, value); }

const std::shared_ptr<Material>& Graphic::defaultGraphicMaterial() {
  static const auto* material =
      new std::shared_ptr<Material>(std::make_shared<Material>("UI/Standard", "Standard UI Material"));
  return *material;
}

std::shared_ptr<Material> Graphic::defaultMaterial() const { return defaultGraphicMaterial(); }

std::shared_ptr<Material> Graphic::material() const {
  if (material_ && !IsNull(material_.get())) return material_;
  return defaultMaterial();
}

void Graphic::SetMaterial(std::shared_ptr<Material> value) {
  if (value == material_) return;
  material_ = std::move(value);
  MarkMaterialDirty();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point) const {
  const Canvas* c = canvas();
  const Canvas* root = c ? c->rootCanvas() : nullptr;
  const UiRect* rect = uiRect();
  if (!root || !rect || !root->pixelPerfect || root->renderMode == Canvas::RenderMode::InWorld ||
      !(root->scaleFactor() > 0))
    return point;
  const Camera* camera = root->eventCamera();
  const Vector2 screen = ScreenPoint::FromWorldPoint(camera, rect->TransformPoint({point.x, point.y, 0}));
  Vector2 local = point;
  if (!ScreenPoint::ToLocalPointInRectangle(*rect, {std::round(screen.x), std::round(screen.y)}, camera, &local))
    return point;
  return local;
}

Rect Graphic::GetPixelAdjustedRect() const {
  const UiRect* rect = uiRect();
  if (!rect) return {};
  const Rect r = rect->rect();
  const Vector2 a = PixelAdjustPoint(r.min()), b = PixelAdjustPoint(r.max());
  const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  return {x0, y0, std::max(a.x, b.x) - x0, std::max(a.y, b.y) - y0};
}

void Graphic::AddColouredRect(MeshBuilder& builder) const {
  AddRectQuad(builder, GetPixelAdjustedRect(), {0, 0, 1, 1}, Rgba8::From(color_));
}

// Queued once however often it is marked; the queue drops it if it goes.
void Graphic::MarkLayoutDirty() {
  layoutDirty_ = true;
  if (inLayoutQueue_ || !isActiveAndEnabled()) return;
  if (auto* registry = CanvasRebuildQueue::Current()) inLayoutQueue_ = registry->QueueLayout(this, this);
}
void Graphic::MarkMeshDirty() {
  verticesDirty_ = true;
  if (inGraphicQueue_ || !isActiveAndEnabled()) return;
  if (auto* registry = CanvasRebuildQueue::Current()) inGraphicQueue_ = registry->QueueGraphic(this, this);
}

void Graphic::MarkMaterialDirty() {
  materialDirty_ = true;
  if (inGraphicQueue_ || !isActiveAndEnabled()) return;
  if (auto* registry = CanvasRebuildQueue::Current()) inGraphicQueue_ = registry->QueueGraphic(this, this);
}

void Graphic::MarkAllDirty() {
  MarkLayoutDirty();
  MarkMeshDirty();
  MarkMaterialDirty();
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
  BuildMesh(builder);
  for (size_t i = 0; !IsDestroyed() && sceneObject() && i < sceneObject()->components().size(); ++i) {
    auto* effect = dynamic_cast<MeshEffect*>(sceneObject()->components()[i].get());
    if (effect && effect->isActiveAndEnabled()) effect->ModifyMesh(builder);
  }
  if (!IsDestroyed()) builder.FillMesh(mesh_);
}

void Graphic::OnEnable() { MarkAllDirty(); }

void Graphic::OnDimensionsChanged() {
  MarkLayoutDirty();
  MarkMeshDirty();
}

// Another parent may mean another canvas: everything again.
void Graphic::OnParentChanged() { MarkAllDirty(); }

}  // namespace engine
