#pragma once
// A value between minValue and maxValue, optionally whole numbers.
// onValueChanged fires only when the value changes, also when a new range
// or wholeNumbers moves it.
//
// Pointer input: a left press sets the value from where it lands along the
// handle's parent rectangle (else the fill's parent rectangle), in the
// slider's direction, and dragging moves it on; a press on the handle keeps
// the offset from the handle's centre, so the handle does not jump. The
// fill rectangle's anchors cover the part up to the value, the handle's
// anchors sit at it.
#include "engine/event.h"
#include "engine/math.h"
#include "engine/ui/controls/control.h"

namespace engine {

class UiRect;

class Slider : public Control, public DragHandler, public InitialisePotentialDragHandler {
  APPCRADLE_OBJECT(Slider, Control)

 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Event<float> onValueChanged;
  Ref<UiRect> fillRect;
  Ref<UiRect> handleRect;

  Direction direction() const { return direction_; }
  void SetDirection(Direction d);
  float minValue() const { return minValue_; }
  void SetMinValue(float v);
  float maxValue() const { return maxValue_; }
  void SetMaxValue(float v);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool v);

  float value() const { return value_; }
  // Clamped to the range (a reversed range clamps to minValue first) and,
  // with wholeNumbers, rounded to the nearest integer (halves to even).
  void SetValue(float v);
  void SetValueQuietly(float v);
  // The value as 0..1 of the range (0 for an empty range).
  float normalizedValue() const;
  void SetNormalizedValue(float t);

  // Places the fill and the handle for the value.
  void UpdateVisuals();

  void OnPointerDown(PointerEvent& event) override;
  void OnDrag(PointerEvent& event) override;
  void OnInitialisePotentialDrag(PointerEvent& event) override;
  void OnEnable() override;

 private:
  float Clamp(float v) const;
  bool Assign(float v);
  int axis() const { return direction_ == Direction::LeftToRight || direction_ == Direction::RightToLeft ? 0 : 1; }
  bool reversed() const { return direction_ == Direction::RightToLeft || direction_ == Direction::TopToBottom; }
  // The rectangle a pointer position is read against.
  UiRect* clickRect() const;
  void UpdateDrag(const PointerEvent& event);

  Direction direction_ = Direction::LeftToRight;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
  Vector2 offset_{};  // where the handle was taken, from its centre
};

}  // namespace engine
