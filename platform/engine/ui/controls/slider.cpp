/*
 * Keeps a number inside a range and mirrors it in the anchors of a fill and a handle rectangle.
 * Value setters pass through Clamp and Assign, which redraws before listeners hear of the change.
 * Pointer input takes the opposite road: a screen position becomes a fraction of the clickable
 * rectangle, then a value.
 */
#include "engine/ui/controls/slider.h"

#include <cmath>

#include "engine/scene_object.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {
float AlongAxis(Vector2 v, int axis) { return axis == 0 ? v.x : v.y; }
void SetComponent(Vector2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }
}  // namespace

// NaN becomes minValue_, as it would slip through both comparisons. With a reversed range of 10 to
// 0, 5 gives 10 and 12 gives 0. Rounding comes last, so 2.5 ends as 2.
float Slider::Clamp(float v) const {
  if (std::isnan(v)) v = minValue_;
  if (v < minValue_) v = minValue_;
  else if (v > maxValue_) v = maxValue_;
  return wholeNumbers_ ? std::nearbyint(v) : v;
}

bool Slider::Assign(float v) {
  v = Clamp(v);
  // Compared after clamping: with value and maximum at 1, setting 5 is no change and fires
  // nothing.
  if (v == value_) return false;
  value_ = v;
  UpdateVisuals();
  return true;
}

void Slider::SetValue(float v) {
  if (Assign(v)) onValueChanged.Invoke(value_);
}

void Slider::SetValueQuietly(float v) { Assign(v); }

void Slider::SetDirection(Direction d) {
  if (d == direction_) return;
  direction_ = d;
  UpdateVisuals();
}

void Slider::SetMinValue(float v) {
  if (v == minValue_) return;
  minValue_ = v;
  SetValue(value_);
  // Needed even when the value stays, because Assign then skips the redraw though the value's
  // place in the range has moved.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (v == maxValue_) return;
  maxValue_ = v;
  SetValue(value_);
  // With value 5, raising the maximum from 10 to 20 moves the handle from 0.5 to 0.25.
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool v) {
  if (v == wholeNumbers_) return;
  wholeNumbers_ = v;
  SetValue(value_);
}

float Slider::normalizedValue() const {
  const float range = maxValue_ - minValue_;
  // Avoids dividing by a range of nearly zero.
  if (std::fabs(range) < 1e-6f) return 0;
  const float t = (value_ - minValue_) / range;
  return t < 0 ? 0.f : t > 1 ? 1.f : t;
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) t = 0;
  t = t < 0 ? 0.f : t > 1 ? 1.f : t;
  SetValue(minValue_ + (maxValue_ - minValue_) * t);
}

void Slider::UpdateVisuals() {
  const int a = axis();
  const float t = normalizedValue();
  if (UiRect* fill = fillRect.Get()) {
    Vector2 min{0, 0}, max{1, 1};
    // At t = 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed; the other axis stays
    // stretched.
    if (reversed()) SetComponent(min, a, 1 - t);
    else SetComponent(max, a, t);
    if (fill->anchorMin() != min) fill->SetAnchorMin(min);
    if (fill->anchorMax() != max) fill->SetAnchorMax(max);
  }
  if (UiRect* handle = handleRect.Get()) {
    Vector2 min{0, 0}, max{1, 1};
    SetComponent(min, a, reversed() ? 1 - t : t);
    SetComponent(max, a, reversed() ? 1 - t : t);
    if (handle->anchorMin() != min) handle->SetAnchorMin(min);
    if (handle->anchorMax() != max) handle->SetAnchorMax(max);
  }
}

UiRect* Slider::clickRect() const {
  for (UiRect* part : {handleRect.Get(), fillRect.Get()})
    if (part && part->parent())
      if (auto* container = part->parent()->sceneObject()->uiRect()) return container;
  return sceneObject() ? sceneObject()->uiRect() : nullptr;
}

void Slider::UpdateDrag(const PointerEvent& event) {
  UiRect* rect = clickRect();
  if (!rect) return;
  const Rect r = rect->rect();
  const float size = AlongAxis(r.size(), axis());
  // Written as a negation so that a NaN size is refused too.
  if (!(size > 0)) return;
  Vector2 local;
  if (!ScreenPoint::ToLocalPointInRectangle(*rect, event.position, event.pressEventCamera.Get(), &local)) return;
  // Measures from the rectangle's minimum corner: with r.x = -50, width 100 and local.x = 0, t is
  // 0.5.
  local = {local.x - r.x - offset_.x, local.y - r.y - offset_.y};
  float t = AlongAxis(local, axis()) / size;
  t = t < 0 ? 0.f : t > 1 ? 1.f : t;
  SetNormalizedValue(reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEvent& event) {
  Control::OnPointerDown(event);
  if (IsDestroyed() || event.button != PointerButton::Left || !AcceptsInput()) return;
  // Cleared on each accepted press, so an earlier grip on the handle cannot shift a press on the
  // track.
  offset_ = {};
  UiRect* handle = handleRect.Get();
  const Camera* camera = event.pressEventCamera.Get();
  if (handle && ScreenPoint::RectangleContains(*handle, event.pressPosition, camera)) {
    Vector2 local;
    if (ScreenPoint::ToLocalPointInRectangle(*handle, event.pressPosition, camera, &local)) {
      const Vector2 centre = handle->rect().center();
      offset_ = {local.x - centre.x, local.y - centre.y};
    }
    return;  // taking the handle does not move it
  }
  UpdateDrag(event);
}

void Slider::OnDrag(PointerEvent& event) {
  if (event.button != PointerButton::Left || !AcceptsInput()) return;
  UpdateDrag(event);
}

// The value follows the pointer from the first pixel.
void Slider::OnInitialisePotentialDrag(PointerEvent& event) { event.useDragThreshold = false; }

// Assigning fillRect or handleRect does not redraw by itself; enabling brings them in line with
// the value.
void Slider::OnEnable() {
  Control::OnEnable();
  UpdateVisuals();
}

}  // namespace engine
