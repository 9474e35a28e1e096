/*
 * Keeps a value and a size within 0..1 and shows them as the handle's anchors inside its parent.
 * New values pass through Snap and Assign, which move the handle only on a real change; SetValue
 * then raises the event, while SetValueQuietly leaves it out. Presses and drags are turned from
 * track coordinates into a value and end in SetValue, and OnDrag acts only after OnBeginDrag has
 * accepted the drag.
 */
#include "engine/ui/controls/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

float& Along(Vector2& v, bool horizontal) { return horizontal ? v.x : v.y; }
float Along(const Vector2& v, bool horizontal) { return horizontal ? v.x : v.y; }

}  // namespace

float Scrollbar::Snap(float v) const {
  // NaN differs even from itself, so Assign would take it for a change on every call.
  if (std::isnan(v)) v = 0;
  v = MathUtil::Clamp01(v);
  // With 5 steps the stops are quarters: 0.6 * 4 = 2.4 rounds to 2, which gives 0.5. One step or
  // fewer leaves the value continuous and avoids dividing by zero.
  if (numberOfSteps_ > 1)
    v = std::round(v * static_cast<float>(numberOfSteps_ - 1)) / static_cast<float>(numberOfSteps_ - 1);
  return v;
}

bool Scrollbar::Assign(float v) {
  v = Snap(v);
  if (v == value_) return false;
  value_ = v;
  UpdateVisuals();
  return true;
}

void Scrollbar::SetValue(float v) {
  if (Assign(v)) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValueQuietly(float v) { Assign(v); }

void Scrollbar::SetSize(float s) {
  s = std::isnan(s) ? 0 : MathUtil::Clamp01(s);
  if (s == size_) return;
  size_ = s;
  UpdateVisuals();
}

void Scrollbar::SetNumberOfSteps(int steps) {
  if (steps == numberOfSteps_) return;
  numberOfSteps_ = steps;
  // Snaps the present value to the new stops, with an event if that moves it.
  SetValue(value_);
}

void Scrollbar::SetDirection(Direction d) {
  if (d == direction_) return;
  direction_ = d;
  UpdateVisuals();
}

void Scrollbar::SetHandleRect(UiRect* handle) {
  handleRect_ = handle;
  UpdateVisuals();
}

UiRect* Scrollbar::track() const {
  UiRect* handle = handleRect_.Get();
  return handle ? dynamic_cast<UiRect*>(handle->parent()) : nullptr;
}

void Scrollbar::UpdateVisuals() {
  UiRect* handle = handleRect_.Get();
  if (!handle) return;
  const bool h = horizontal();
  Vector2 lo{0, 0}, hi{1, 1};
  // The value runs over the part the handle leaves free: value 0.25 and size 0.2 start it at 0.2,
  // or at 0.6 when reversed. Across the bar the anchors stay 0 and 1.
  const float start = value_ * (1 - size_);
  Along(lo, h) = reversed() ? 1 - start - size_ : start;
  Along(hi, h) = Along(lo, h) + size_;
  if (handle->anchorMin() != lo) handle->SetAnchorMin(lo);
  if (handle->anchorMax() != hi) handle->SetAnchorMax(hi);
}

bool Scrollbar::TrackPoint(const PointerEvent& event, Vector2* local) const {
  UiRect* t = track();
  return t && ScreenPoint::ToLocalPointInRectangle(*t, event.position, event.pressEventCamera.Get(), local);
}

bool Scrollbar::MayDrag(const PointerEvent& event) const {
  return event.button == PointerButton::Left && AcceptsInput() && handleRect_.Get();
}

void Scrollbar::OnEnable() {
  Control::OnEnable();
  UpdateVisuals();
}

void Scrollbar::OnPointerDown(PointerEvent& event) {
  Control::OnPointerDown(event);
  // The base handler may have left the bar destroyed, so that is asked before its members are
  // used.
  if (IsDestroyed() || !MayDrag(event)) return;
  UiRect* handle = handleRect_.Get();
  if (ScreenPoint::RectangleContains(*handle, event.position, event.pressEventCamera.Get())) return;
  Vector2 local;
  if (!TrackPoint(event, &local)) return;
  // Which side of the handle the press is on, in value terms.
  const Vector3 centre = track()->InverseTransformPoint(handle->TransformPoint(Vector3(handle->rect().center())));
  const bool h = horizontal();
  const bool beyond = Along(local, h) > Along(Vector2{centre.x, centre.y}, h);
  // A page is at least one step, or snapping could undo it: with 5 steps and size 0.1, 0.5 + 0.1
  // would round back to 0.5, while 0.25 reaches 0.75.
  const float page = numberOfSteps_ > 1 ? std::max(size_, 1.f / static_cast<float>(numberOfSteps_ - 1)) : size_;
  // On a reversed bar the higher coordinate is the lower value, so the sign flips.
  SetValue(value_ + ((beyond != reversed()) ? page : -page));
}

void Scrollbar::OnInitialisePotentialDrag(PointerEvent& event) { event.useDragThreshold = false; }

void Scrollbar::OnBeginDrag(PointerEvent& event) {
  dragging_ = false;
  if (!MayDrag(event)) return;
  UiRect* handle = handleRect_.Get();
  grabOffset_ = 0;
  const Camera* camera = event.pressEventCamera.Get();
  Vector2 onHandle;
  // Measured at the press, not at the present position, so the handle keeps the grabbed point
  // under the pointer. A press off the handle leaves 0 and centres it there.
  if (ScreenPoint::RectangleContains(*handle, event.pressPosition, camera) &&
      ScreenPoint::ToLocalPointInRectangle(*handle, event.pressPosition, camera, &onHandle))
    grabOffset_ = Along(onHandle - handle->rect().center(), horizontal());
  dragging_ = true;
}

void Scrollbar::OnDrag(PointerEvent& event) {
  if (!dragging_ || !MayDrag(event)) return;
  Vector2 local;
  if (!TrackPoint(event, &local)) return;
  const bool h = horizontal();
  const Rect r = track()->rect();
  const float length = Along(r.size(), h);
  const float handleLength = length * size_;
  const float travel = length - handleLength;
  // A handle as long as its track has no room to move, and travel is the divisor below.
  if (travel <= 0) return;
  // On a track 0..200 with size 0.2 the handle is 40 long and travels 160; a centre grab at 100
  // gives (100 - 20) / 160 = 0.5. Results outside 0..1 are clamped by SetValue.
  const float t = (Along(local, h) - grabOffset_ - Along(r.min(), h) - handleLength / 2) / travel;
  SetValue(reversed() ? 1 - t : t);
}

}  // namespace engine
