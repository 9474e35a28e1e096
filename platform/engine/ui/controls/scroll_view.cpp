/*
 * Moves a content rectangle under a view and reports where it is. Input handlers and position
 * setters write the content's anchored position; LateUpdate then springs, glides or learns the
 * speed of a drag, and when the measurements differ from the last report it updates the scrollbars
 * and raises onValueChanged. Measure caches the bounds that OffsetFor reads, so it has to run
 * first, and offsets are asked for relative to the position that was measured. A double-precision
 * position is kept beside the float the rectangle holds.
 */
#include "engine/ui/controls/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace engine {

namespace SP = ScrollPhysics;

namespace {

float& Axis(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
Vector2 Rounded(const std::array<double, 2>& p) { return {static_cast<float>(p[0]), static_cast<float>(p[1])}; }

}  // namespace

UiRect* ScrollView::viewRect() const {
  if (UiRect* v = viewport.Get()) return v;
  return sceneObject() ? sceneObject()->uiRect() : nullptr;
}

SP::Bounds ScrollView::viewBounds() const {
  UiRect* view = viewRect();
  if (!view) return {};
  const Rect r = view->rect();
  return {r.min(), r.max()};
}

SP::Bounds ScrollView::contentBounds() const {
  UiRect* view = viewRect();
  UiRect* c = content.Get();
  if (!view || !c) return {};
  Vector3 corners[4];
  c->GetWorldCorners(corners);
  // The corners go through world space, so rotated or scaled content yields the upright box around
  // it in the view's space.
  const Matrix4x4 toView = view->worldToLocalMatrix();
  Vector2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
  for (const Vector3& w : corners) {
    const Vector3 p = toView.MultiplyPoint(w);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return SP::FitContentToView({lo, hi}, viewBounds().size(), c->pivot());
}

Vector2 ScrollView::OffsetFor(Vector2 delta) const {
  if (movementType == MovementType::Unrestricted) return {};
  return SP::OffsetToCover(view_, content_, delta, horizontal, vertical);
}

void ScrollView::Measure() {
  view_ = viewBounds();
  content_ = contentBounds();
}

float ScrollView::horizontalNormalizedPosition() const {
  const SP::Bounds v = viewBounds(), c = contentBounds();
  return SP::NormalizedPosition(v.min.x, v.size().x, c.min.x, c.size().x);
}

float ScrollView::verticalNormalizedPosition() const {
  const SP::Bounds v = viewBounds(), c = contentBounds();
  return SP::NormalizedPosition(v.min.y, v.size().y, c.min.y, c.size().y);
}

void ScrollView::SetNormalizedPosition(Vector2 value) {
  SetNormalizedPosition(value.x, 0);
  SetNormalizedPosition(value.y, 1);
}

void ScrollView::SetNormalizedPosition(float value, int axis) {
  UiRect* c = content.Get();
  // NaN would pass the size test below, since its comparisons are false, and end up in the
  // content's position.
  if (!c || std::isnan(value)) return;
  Measure();
  const float move = SP::MoveForNormalizedPosition(value, Axis(view_.min, axis), Axis(view_.size(), axis),
                                                   Axis(content_.min, axis), Axis(content_.size(), axis));
  if (std::fabs(move) <= 0.01f) return;
  // The content's parent is expected to be the viewport (or unscaled below it).
  Vector2 position = c->anchoredPosition();
  Axis(position, axis) += move;
  c->SetAnchoredPosition(position);
  // A glide still running on this axis would carry the content away from the position just set;
  // the other axis keeps its speed.
  velocity_[axis] = 0;
  Measure();
}

void ScrollView::SetContentAnchoredPosition(Vector2 position) {
  UiRect* c = content.Get();
  if (!c) return;
  const Vector2 now = c->anchoredPosition();
  if (!horizontal) position.x = now.x;
  if (!vertical) position.y = now.y;
  if (position != now) c->SetAnchoredPosition(position);
}

ScrollView::Precise ScrollView::PrecisePosition() const {
  UiRect* c = content.Get();
  if (!c) return {};
  const Vector2 now = c->anchoredPosition();
  // An exact match means nothing else has moved the content since the last write, so the double
  // still holds. Near 10,000,000 neighbouring floats are a whole unit apart, and glide steps of
  // 0.25 would vanish if each frame started from the float.
  if (haveWritten_ && now == written_) return precise_;
  return {now.x, now.y};
}

void ScrollView::SetPrecisePosition(Precise position) {
  UiRect* c = content.Get();
  if (!c) return;
  // Taken before the write, while the rectangle still matches written_; afterwards a disabled axis
  // would get back its rounded coordinate instead of the exact one.
  const Precise before = PrecisePosition();
  if (!horizontal) position[0] = before[0];
  if (!vertical) position[1] = before[1];
  SetContentAnchoredPosition(Rounded(position));
  precise_ = position;
  // Read back from the rectangle, so that the next PrecisePosition compares against the value it
  // really holds.
  written_ = c->anchoredPosition();
  haveWritten_ = true;
}

bool ScrollView::MayDrag(const PointerEvent& event) const {
  return event.button == PointerButton::Left && isActiveAndEnabled() && content.Get();
}

bool ScrollView::LocalCursor(const PointerEvent& event, Vector2* local) const {
  UiRect* view = viewRect();
  return view && ScreenPoint::ToLocalPointInRectangle(*view, event.position, event.pressEventCamera.Get(), local);
}

void ScrollView::OnInitialisePotentialDrag(PointerEvent& event) {
  if (event.button != PointerButton::Left) return;
  velocity_ = {};  // a finger on a gliding list stops it
}

void ScrollView::OnBeginDrag(PointerEvent& event) {
  if (!MayDrag(event)) return;
  Measure();
  // Without a point on the view's plane there is no start to measure from, so the drag does not
  // begin and OnDrag ignores what follows.
  if (!LocalCursor(event, &pointerStartLocal_)) return;
  contentStartPosition_ = PrecisePosition();
  dragging_ = true;
}

void ScrollView::OnDrag(PointerEvent& event) {
  if (!dragging_ || !MayDrag(event)) return;
  Vector2 cursor;
  if (!LocalCursor(event, &cursor)) return;
  Measure();
  // The pull is measured from the start of the drag, not from the last event: rounding does not
  // add up, and a pointer that returns to its start brings the content back too.
  const Vector2 pulled = cursor - pointerStartLocal_;
  Precise position{contentStartPosition_[0] + pulled.x, contentStartPosition_[1] + pulled.y};
  const Vector2 rounded = Rounded(position);
  const Vector2 offset = OffsetFor(rounded - content->anchoredPosition());
  for (int axis = 0; axis < 2; ++axis) {
    // An axis with no cover keeps its double value. Take content resting at 0 on its edge and
    // pulled 100 past it in a view of 100: cover is -100, so Clamped ends at 0 and Elastic at 100
    // - 100 + 35.5 = 35.5.
    const float cover = Axis(offset, axis);
    if (cover == 0) continue;
    // At an edge: where the UiRect's own coordinates put it.
    float p = Axis(rounded, axis) + cover;
    // Elastic: undo the cover and follow the pull only as far as the edge gives.
    if (movementType == MovementType::Elastic) p -= SP::RubberDelta(cover, Axis(view_.size(), axis));
    position[axis] = p;
  }
  SetPrecisePosition(position);
}

void ScrollView::OnEndDrag(PointerEvent& event) {
  if (event.button != PointerButton::Left) return;
  // The speed gathered during the drag is left in velocity_, and LateUpdate turns it into the
  // glide.
  dragging_ = false;
}

void ScrollView::OnScroll(PointerEvent& event) {
  if (!isActiveAndEnabled() || !content.Get()) return;
  Measure();
  Vector2 delta{event.scrollDelta.x, -event.scrollDelta.y};
  if (vertical && !horizontal) {
    // x is taken over without the sign change y had: a delta of (3, 1) moves a vertical view by
    // +3.
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  // Held until the next LateUpdate, which slows the spring for that one frame and clears it.
  if (event.IsScrolling()) scrolling_ = true;
  Vector2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Elastic content may pass the edge here; the spring in LateUpdate brings it back.
  if (movementType == MovementType::Clamped) position += OffsetFor(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
}

void ScrollView::LateUpdate() {
  UiRect* c = content.Get();
  if (!c) return;
  Measure();
  const double dt = Time::unscaledDeltaTime();
  Precise position = PrecisePosition();
  Vector2 offset = OffsetFor({});
  // A drag holds the content where the pointer puts it, so neither spring nor glide runs until it
  // ends. The axes are handled separately: one can spring back while the other glides.
  if (!dragging_ && (offset != Vector2{} || velocity_ != Precise{})) {
    for (int axis = 0; axis < 2; ++axis) {
      double& v = velocity_[axis];
      if (movementType == MovementType::Elastic && Axis(offset, axis) != 0) {
        // The spring settles on the edge as the UiRect holds it.
        const float smoothTime = scrolling_ ? elasticity * 3 : elasticity;
        float p = Axis(c->anchoredPosition(), axis);
        float springVelocity = static_cast<float>(v);
        p = SP::SmoothDamp(p, p + Axis(offset, axis), springVelocity, smoothTime, static_cast<float>(dt));
        v = std::fabs(springVelocity) < 1 ? 0 : springVelocity;
        position[axis] = p;
      } else if (inertia) {
        // Glide also lowers v, which refers to this axis of velocity_.
        position[axis] += SP::Glide(v, decelerationRate, dt);
      } else {
        v = 0;
      }
    }
    if (movementType == MovementType::Clamped) {
      // The glide may have crossed an edge. The cached bounds still describe the content before
      // this step, hence the offset is asked for the difference between the new and the present
      // position.
      const Vector2 rounded = Rounded(position);
      offset = OffsetFor(rounded - c->anchoredPosition());
      for (int axis = 0; axis < 2; ++axis)
        if (Axis(offset, axis) != 0) position[axis] = Axis(rounded, axis) + Axis(offset, axis);
    }
    SetPrecisePosition(position);
    // Read again because a disabled axis keeps its old coordinate, whatever the loop above
    // computed for it.
    position = PrecisePosition();
  }
  if (dragging_ && inertia && dt > 0) {
    // The speed closes part of the gap to this frame's movement: 10 units in 0.02 s is 500 per
    // second, and a fifth of that moves a resting velocity_ to 100. Frames of 0.1 s or longer take
    // the new speed outright.
    const double follow = std::min(1.0, dt * 10);
    for (int axis = 0; axis < 2; ++axis) {
      const double moved = (position[axis] - lastPosition_[axis]) / dt;
      velocity_[axis] += (moved - velocity_[axis]) * follow;
    }
  }
  // Recorded in frames without a drag as well, so the first frame of a drag measures only its own
  // movement.
  lastPosition_ = position;
  Measure();
  scrolling_ = false;
  if (!havePrev_ || view_ != prevView_ || content_ != prevContent_ || c->anchoredPosition() != prevPosition_) {
    // The bars are set before the event goes out, so listeners find them in step with the content.
    UpdateScrollbars(OffsetFor({}));
    prevView_ = view_;
    prevContent_ = content_;
    prevPosition_ = c->anchoredPosition();
    const bool first = !havePrev_;
    havePrev_ = true;
    // The first measurement is where the view starts, not a change. A
    // listener may destroy the view at once: nothing of it is touched after.
    if (!first) onValueChanged.Invoke(normalizedPosition());
  }
}

void ScrollView::UpdateScrollbars(Vector2 offset) {
  const Vector2 viewSize = view_.size(), contentSize = content_.size();
  if (Scrollbar* bar = horizontalScrollbar_.Get()) {
    // A pull past the edge shortens the handle: view 100, content 400 and 20 units uncovered give
    // 80/400 = 0.2 instead of 0.25.
    bar->SetSize(contentSize.x > 0 ? MathUtil::Clamp01((viewSize.x - std::fabs(offset.x)) / contentSize.x) : 1);
    // Set quietly, because the bar clamps and snaps its value; an event would come back through
    // our listener and shift the content to the altered position.
    bar->SetValueQuietly(SP::NormalizedPosition(view_.min.x, viewSize.x, content_.min.x, contentSize.x));
  }
  if (Scrollbar* bar = verticalScrollbar_.Get()) {
    bar->SetSize(contentSize.y > 0 ? MathUtil::Clamp01((viewSize.y - std::fabs(offset.y)) / contentSize.y) : 1);
    bar->SetValueQuietly(SP::NormalizedPosition(view_.min.y, viewSize.y, content_.min.y, contentSize.y));
  }
}

void ScrollView::SetHorizontalScrollbar(Scrollbar* bar) {
  // The listener ids belong to the bars bound now, so they are removed before the reference
  // changes. A disabled view only stores the new bar, and OnEnable starts the listening.
  StopListeningToScrollbars();
  horizontalScrollbar_ = bar;
  if (isActiveAndEnabled()) ListenToScrollbars();
  Measure();
  UpdateScrollbars(OffsetFor({}));
}

void ScrollView::SetVerticalScrollbar(Scrollbar* bar) {
  StopListeningToScrollbars();
  verticalScrollbar_ = bar;
  if (isActiveAndEnabled()) ListenToScrollbars();
  Measure();
  UpdateScrollbars(OffsetFor({}));
}

void ScrollView::ListenToScrollbars() {
  // The listeners hold the view weakly: a scrollbar may outlive it.
  Ref<ScrollView> self(this);
  if (Scrollbar* bar = horizontalScrollbar_.Get())
    horizontalListener_ = bar->onValueChanged.AddListener([self](float v) {
      if (ScrollView* view = self.Get()) view->SetHorizontalNormalizedPosition(v);
    });
  if (Scrollbar* bar = verticalScrollbar_.Get())
    verticalListener_ = bar->onValueChanged.AddListener([self](float v) {
      if (ScrollView* view = self.Get()) view->SetVerticalNormalizedPosition(v);
    });
}

void ScrollView::StopListeningToScrollbars() {
  if (Scrollbar* bar = horizontalScrollbar_.Get()) bar->onValueChanged.RemoveListener(horizontalListener_);
  if (Scrollbar* bar = verticalScrollbar_.Get()) bar->onValueChanged.RemoveListener(verticalListener_);
  horizontalListener_ = verticalListener_ = 0;
}

void ScrollView::OnEnable() {
  ListenToScrollbars();
  // Makes the next LateUpdate refresh the scrollbars and take a new baseline without raising
  // onValueChanged.
  havePrev_ = false;
}

void ScrollView::OnDisable() {
  StopListeningToScrollbars();
  // A drag cut off here does not resume after enabling; it takes a new OnBeginDrag.
  dragging_ = false;
  velocity_ = {};
}

}  // namespace engine
