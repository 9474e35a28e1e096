#pragma once
// Clipping for viewports (scroll views, windows): what the descendants of a
// mask draw shows only inside the mask's rectangle.
//   Mask      driven by the graphic on its object: clips to that graphic's
//             rectangle; the graphic itself shows unless showMaskGraphic is
//             off. Without a graphic it clips nothing.
//   RectMask  clips to its object's rectangle, no graphic needed.
// Masks nest: a descendant of several shows only where all of them overlap.
// What a mask hides cannot be hit either: a point outside its rectangle
// reaches nothing below it.
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/hit_filter.h"

namespace engine {

class Camera;
class Graphic;
class SceneObject;
class UiRect;

class Mask : public Behaviour, public HitFilter {
  APPCRADLE_OBJECT(Mask, Behaviour)

 public:
  bool AllowsHit(Vector2 screenPoint, const Camera* camera) const override;
  bool showMaskGraphic() const { return showMaskGraphic_; }
  void SetShowMaskGraphic(bool value);
  // The graphic on the same object (null: the mask clips nothing).
  Graphic* graphic() const;
  // Enabled, active and with a graphic.
  bool MaskEnabled() const;

  void OnEnable() override { MarkGraphicDirty(); }
  void OnDisable() override { MarkGraphicDirty(); }

 private:
  void MarkGraphicDirty();
  bool showMaskGraphic_ = true;
};

class RectMask : public Behaviour, public HitFilter {
  APPCRADLE_OBJECT(RectMask, Behaviour)

 public:
  bool AllowsHit(Vector2 screenPoint, const Camera* camera) const override;
};

// The rectangles that clip what `object` draws: those of the enabled masks
// on its ancestors (not on the object itself), nearest first.
std::vector<const UiRect*> ClippingRectsOf(const SceneObject& object);
// True when `screenPoint` is inside every rectangle that clips `object`
// (hit tests: what a mask hides cannot be hit). `camera` as for
// ScreenPoint (null for an overlay).
bool IsInsideClipping(const SceneObject& object, Vector2 screenPoint, const Camera* camera);
// False when `object`'s own graphic is a Mask's hidden graphic.
bool IsDrawnGraphic(const SceneObject& object);

}  // namespace engine
