#pragma once
// A curve of keyframes over time, as clips animate one number with it.
// Before the first key it holds the first value, after the last the last.
// Between keys: Constant holds the earlier key's value, Linear blends the
// two values, Hermite follows the cubic through both values with the
// earlier key's out-tangent and the later key's in-tangent (value per
// second). Evaluation is pure arithmetic over the keys: the same time
// always gives the same value.
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
  bool operator==(const Keyframe&) const = default;
};

class AnimationCurve {
 public:
  enum class Interpolation { Constant, Linear, Hermite };

  AnimationCurve() = default;
  // The keys are kept in time order (keys at the same time stay in the
  // order given: the later one holds from that time on).
  explicit AnimationCurve(std::vector<Keyframe> keys, Interpolation interpolation = Interpolation::Hermite);

  // 0 without keys; a NaN time reads the first key.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& keys() const { return keys_; }
  Interpolation interpolation() const { return interpolation_; }
  // The last key's time (0 without keys).
  float endTime() const { return keys_.empty() ? 0.f : keys_.back().time; }

 private:
  std::vector<Keyframe> keys_;
  Interpolation interpolation_ = Interpolation::Hermite;
};

}  // namespace engine
