/*
 * Finds which ancestor rectangles clip an object and answers hit tests against them.
 * ClippingRectsOf walks up the parents and gathers the rectangles of active masks;
 * IsInsideClipping requires the point to lie in each of them. The AllowsHit methods test just the
 * mask's own rectangle.
 */
#include "engine/ui/graphics/mask.h"

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine {

void Mask::SetShowMaskGraphic(bool value) {
  if (value == showMaskGraphic_) return;
  showMaskGraphic_ = value;
  // The graphic's own visibility changes, not its shape, so its material is marked and its mesh
  // kept.
  MarkGraphicDirty();
}

Graphic* Mask::graphic() const { return sceneObject() ? sceneObject()->GetComponent<Graphic>() : nullptr; }

bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }

void Mask::MarkGraphicDirty() {
  if (Graphic* g = graphic()) g->MarkMaterialDirty();
}

std::vector<const UiRect*> ClippingRectsOf(const SceneObject& object) {
  std::vector<const UiRect*> out;
  // Starts at the parent because a mask does not clip the graphic on its own object.
  for (const Transform* t = object.transform() ? object.transform()->parent() : nullptr; t; t = t->parent()) {
    const SceneObject* o = t->sceneObject();
    const UiRect* rect = o->uiRect();
    if (!rect) continue;
    const auto* mask = o->GetComponent<Mask>();
    const auto* rectMask = o->GetComponent<RectMask>();
    // An object carrying both kinds of mask adds its rectangle once.
    if ((mask && mask->MaskEnabled()) || (rectMask && rectMask->isActiveAndEnabled())) out.push_back(rect);
  }
  return out;
}

namespace {

bool RectAllowsHit(const Component& mask, Vector2 screenPoint, const Camera* camera) {
  const SceneObject* object = mask.sceneObject();
  const UiRect* rect = object ? object->uiRect() : nullptr;
  // Without a UiRect there is nothing to test against, so the hit passes.
  return !rect || ScreenPoint::RectangleContains(*rect, screenPoint, camera);
}

}  // namespace

bool Mask::AllowsHit(Vector2 screenPoint, const Camera* camera) const {
  return !MaskEnabled() || RectAllowsHit(*this, screenPoint, camera);
}

bool RectMask::AllowsHit(Vector2 screenPoint, const Camera* camera) const {
  return RectAllowsHit(*this, screenPoint, camera);
}

bool IsInsideClipping(const SceneObject& object, Vector2 screenPoint, const Camera* camera) {
  for (const UiRect* rect : ClippingRectsOf(object))
    if (!ScreenPoint::RectangleContains(*rect, screenPoint, camera)) return false;
  // Reached at once when no ancestor clips.
  return true;
}

bool IsDrawnGraphic(const SceneObject& object) {
  const auto* mask = object.GetComponent<Mask>();
  return !(mask && mask->MaskEnabled() && !mask->showMaskGraphic());
}

}  // namespace engine
