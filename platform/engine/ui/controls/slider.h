#pragma once
// A value between minValue and maxValue, optionally whole numbers.
// onValueChanged fires only when the value changes, also when a new range
// or wholeNumbers moves it.
#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class Slider : public Control {
  APPCRADLE_OBJECT(Slider, Control)

 public:
  Event<float> onValueChanged;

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
  void SetValueWithoutNotify(float v);
  // The value as 0..1 of the range (0 for an empty range).
  float normalizedValue() const;
  void SetNormalizedValue(float t);

 private:
  float Clamp(float v) const;
  bool Assign(float v);
  float minValue_ = 0;
  float maxValue_ = 1;
  bool wholeNumbers_ = false;
  float value_ = 0;
};

}  // namespace engine
