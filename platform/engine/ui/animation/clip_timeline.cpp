#include "engine/ui/animation/clip_timeline.h"

#include <algorithm>
#include <cmath>

namespace engine::ClipTimeline {

namespace {

using WrapMode = AnimationClip::WrapMode;

// Loop and PingPong of a clip with no length have nothing to repeat.
WrapMode Effective(WrapMode mode, double length) {
  if (length <= 0 && (mode == WrapMode::Loop || mode == WrapMode::PingPong)) return WrapMode::HoldLast;
  return mode;
}

bool InClip(const AnimationEvent& e, double length) { return e.time >= 0 && e.time <= length; }

// Passes of `length` seconds cover the unwrapped time line: pass p starts
// at p * length. Loop plays every pass forward; PingPong plays even passes
// forward and odd ones backwards.
void CrossRepeating(const std::vector<AnimationEvent>& events, WrapMode mode, double length, double t0, double t1,
                    std::vector<size_t>& out) {
  const bool forward = t1 > t0;
  // One pass of slack on both sides: a time exactly at a pass boundary may
  // round into either; the interval test below decides. Pass numbers stay
  // doubles: a long run of a short clip may exceed any integer type.
  double low = std::floor(std::min(t0, t1) / length) - 1;
  double high = std::floor(std::max(t0, t1) / length) + 1;
  if (high - low > static_cast<double>(kMaxPasses)) {
    if (forward) low = high - static_cast<double>(kMaxPasses);
    else high = low + static_cast<double>(kMaxPasses);
  }
  const size_t n = events.size();
  // Counted, not stepped: past 2^53 adding 1 to a double changes nothing.
  const long passes = static_cast<long>(high - low);
  for (long k = 0; k <= passes; ++k) {
    const double p = forward ? low + static_cast<double>(k) : high - static_cast<double>(k);
    const bool backPass = mode == WrapMode::PingPong && std::fmod(p, 2.0) != 0;
    const double start = p * length;
    // Within a pass, in the order playback meets the events.
    const bool ascending = forward != backPass;
    for (size_t k = 0; k < n; ++k) {
      const size_t i = ascending ? k : n - 1 - k;
      const AnimationEvent& e = events[i];
      if (!InClip(e, length)) continue;
      double at;
      if (backPass) {
        if (e.time <= 0 || e.time >= length) continue;  // the turning points fire on the forward passes
        at = start + (length - e.time);
      } else {
        at = start + e.time;
      }
      if (forward ? (at > t0 && at <= t1) : (at >= t1 && at < t0)) out.push_back(i);
    }
  }
}

}  // namespace

double SampleTime(WrapMode mode, double length, double time) {
  switch (Effective(mode, length)) {
    case WrapMode::Loop: {
      double m = std::fmod(time, length);
      if (m < 0) m += length;
      return m >= length ? 0 : m;
    }
    case WrapMode::PingPong: {
      double m = std::fmod(time, 2 * length);
      if (m < 0) m += 2 * length;
      return m <= length ? m : 2 * length - m;
    }
    case WrapMode::Once:
    case WrapMode::HoldLast: break;
  }
  return std::clamp(time, 0.0, std::max(length, 0.0));
}

bool HasEnded(WrapMode mode, double length, double time, float speed) {
  if (mode != WrapMode::Once) return false;
  if (speed > 0) return time >= length;
  if (speed < 0) return time <= 0;
  return false;
}

void CrossedEvents(const std::vector<AnimationEvent>& events, WrapMode mode, double length, double t0, double t1,
                   bool starting, std::vector<size_t>& out) {
  mode = Effective(mode, length);
  if (starting) {
    const double at = SampleTime(mode, length, t0);
    for (size_t i = 0; i < events.size(); ++i)
      if (InClip(events[i], length) && static_cast<double>(events[i].time) == at) out.push_back(i);
    return;
  }
  if (t1 == t0 || !std::isfinite(t0) || !std::isfinite(t1)) return;
  if (mode == WrapMode::Loop || mode == WrapMode::PingPong) {
    CrossRepeating(events, mode, length, t0, t1, out);
    return;
  }
  // Once and HoldLast: one pass over the clip.
  if (t1 > t0) {
    for (size_t i = 0; i < events.size(); ++i) {
      const double at = events[i].time;
      if (InClip(events[i], length) && at > t0 && at <= t1) out.push_back(i);
    }
  } else {
    for (size_t k = events.size(); k-- > 0;) {
      const double at = events[k].time;
      if (InClip(events[k], length) && at >= t1 && at < t0) out.push_back(k);
    }
  }
}

}  // namespace engine::ClipTimeline
