/*
 * Keys are put in time order once, on construction, and later reads find the pair around a time by
 * binary search, so evaluation relies on that order and changes nothing.
 */
#include "engine/ui/animation/animation_curve.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys, Interpolation interpolation)
    : keys_(std::move(keys)), interpolation_(interpolation) {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0;
  if (std::isnan(time) || time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time) return keys_.back().value;
  // The first key after `time` exists and is not the first key.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  // Among keys of one time, the last is the earlier neighbour: with keys at 0, 1, 1 and 2, time 1
  // gives the second key at 1 as a and the key at 2 as b.
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  const float span = b.time - a.time;
  if (!(span > 0)) return b.value;
  const float s = (time - a.time) / span;
  switch (interpolation_) {
    case Interpolation::Constant: return a.value;
    case Interpolation::Linear: return a.value + (b.value - a.value) * s;
    case Interpolation::Hermite: break;
  }
  // A tangent too steep to follow steps, as an authoring tool writes a jump.
  if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
  const float s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are per second while s runs from 0 to 1, hence the factor span. Flat keys [0, 0] and
  // [0.5, 90] at time 0.125 give s = 0.25, h01 = 0.15625 and the value 14.0625.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
