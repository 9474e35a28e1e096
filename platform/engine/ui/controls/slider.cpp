#include "engine/ui/controls/slider.h"

#include <cmath>

namespace engine {

float Slider::Clamp(float v) const {
  if (std::isnan(v)) v = minValue_;
  if (v < minValue_)
    v = minValue_;
  else if (v > maxValue_)
    v = maxValue_;
  return wholeNumbers_ ? std::nearbyint(v) : v;
}

bool Slider::Assign(float v) {
  v = Clamp(v);
  if (v == value_) return false;
  value_ = v;
  return true;
}

void Slider::SetValue(float v) {
  if (Assign(v)) onValueChanged.Invoke(value_);
}

void Slider::SetValueWithoutNotify(float v) { Assign(v); }

void Slider::SetMinValue(float v) {
  if (v == minValue_) return;
  minValue_ = v;
  SetValue(value_);
}

void Slider::SetMaxValue(float v) {
  if (v == maxValue_) return;
  maxValue_ = v;
  SetValue(value_);
}

void Slider::SetWholeNumbers(bool v) {
  if (v == wholeNumbers_) return;
  wholeNumbers_ = v;
  SetValue(value_);
}

float Slider::normalizedValue() const {
  const float range = maxValue_ - minValue_;
  if (std::fabs(range) < 1e-6f) return 0;
  const float t = (value_ - minValue_) / range;
  return t < 0 ? 0.f : t > 1 ? 1.f : t;
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) t = 0;
  t = t < 0 ? 0.f : t > 1 ? 1.f : t;
  SetValue(minValue_ + (maxValue_ - minValue_) * t);
}

}  // namespace engine
