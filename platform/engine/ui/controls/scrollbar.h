#pragma once
// A bar with a handle whose position (value 0..1) and length (size 0..1,
// the part of the whole that is shown) a scroll view sets, and that the
// user drags. A press on the bar beside the handle moves the value one
// page (size) toward the press. With numberOfSteps > 1 the value snaps to
// that many evenly spaced stops.
//
// The handle is a UiRect inside the bar's track (its parent); the bar sets
// its anchors, so it needs no size of its own along the bar.
#include "engine/event.h"
#include "engine/ui/controls/control.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {

class UiRect;

class Scrollbar : public Control, public InitialisePotentialDragHandler, public BeginDragHandler, public DragHandler {
  APPCRADLE_OBJECT(Scrollbar, Control)

 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Event<float> onValueChanged;

  UiRect* handleRect() const { return handleRect_.Get(); }
  void SetHandleRect(UiRect* handle);
  Direction direction() const { return direction_; }
  void SetDirection(Direction d);
  bool horizontal() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft; }

  float value() const { return value_; }
  // Clamped to 0..1 and snapped to the steps; onValueChanged on a change.
  void SetValue(float v);
  void SetValueQuietly(float v);
  float size() const { return size_; }
  void SetSize(float s);
  int numberOfSteps() const { return numberOfSteps_; }
  void SetNumberOfSteps(int steps);

  void OnPointerDown(PointerEvent& event) override;
  void OnInitialisePotentialDrag(PointerEvent& event) override;
  void OnBeginDrag(PointerEvent& event) override;
  void OnDrag(PointerEvent& event) override;

  void OnEnable() override;
  void OnDimensionsChanged() override { UpdateVisuals(); }

 private:
  bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
  float Snap(float v) const;
  bool Assign(float v);
  void UpdateVisuals();
  UiRect* track() const;
  // The pointer in the track's local space.
  bool TrackPoint(const PointerEvent& event, Vector2* local) const;
  bool MayDrag(const PointerEvent& event) const;

  Ref<UiRect> handleRect_;
  Direction direction_ = Direction::LeftToRight;
  float value_ = 0;
  float size_ = 0.2f;
  int numberOfSteps_ = 0;
  bool dragging_ = false;
  float grabOffset_ = 0;  // where on the handle the drag took it, from its centre
};

}  // namespace engine
