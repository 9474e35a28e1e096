/*
 * Computes the easing curves and converts their names. EaseValue settles the ends and hands what
 * lies between to Raw, which picks the formula; many out and in-out forms are built from the in
 * form by the Out and InOut templates. Names go both ways through kNames, and nothing here keeps
 * state.
 */
#include "engine/tween/ease.h"

#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;

// Four parabolas that meet at height 1. As d squared equals n, the first reaches 1 at t = 1/d;
// there the second has t = -0.5/d, giving 0.25 + 0.75 = 1.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// A sine wave that grows by powers of two. s is a quarter period, so at t = 1 the sine is -1 and
// the result 1. At t = 0 the formula gives about -0.0005, which EaseValue's check of the ends
// replaces by 0.
float InElastic(float t) {
  const float s = kElasticPeriod / 4;
  t -= 1;
  return -std::exp2(10 * t) * std::sin((t - s) * (2 * kPi) / kElasticPeriod);
}

// In-out from an in-easing: the first half eases in, the second mirrors it.
template <class In>
float InOut(In in, float t) {
  // With a square, t = 0.25 gives 0.25 / 2 = 0.125 and t = 0.75 gives 1 - 0.125 = 0.875.
  return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}
template <class In>
float Out(In in, float t) {
  return 1 - in(1 - t);
}

float InPow(float t, int power) {
  float v = 1;
  for (int i = 0; i < power; ++i) v *= t;
  return v;
}

float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float InExpo(float t) { return t <= 0 ? 0 : std::exp2(10 * (t - 1)); }
float InBack(float t) { return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot); }
float InBounce(float t) { return 1 - OutBounce(1 - t); }

float Raw(Ease ease, float t) {
  auto pow = [](int n) { return [n](float x) { return InPow(x, n); }; };
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return InSine(t);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return InOut(pow(2), t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return Out(pow(3), t);
    case Ease::InOutCubic: return InOut(pow(3), t);
    case Ease::InQuart: return InPow(t, 4);
    case Ease::OutQuart: return Out(pow(4), t);
    case Ease::InOutQuart: return InOut(pow(4), t);
    case Ease::InQuint: return InPow(t, 5);
    case Ease::OutQuint: return Out(pow(5), t);
    case Ease::InOutQuint: return InOut(pow(5), t);
    case Ease::InExpo: return InExpo(t);
    case Ease::OutExpo: return Out(InExpo, t);
    case Ease::InOutExpo: return InOut(InExpo, t);
    case Ease::InBack: return InBack(t);
    case Ease::OutBack: return Out(InBack, t);
    case Ease::InOutBack: return InOut(InBack, t);
    case Ease::InElastic: return InElastic(t);
    case Ease::OutElastic: return Out(InElastic, t);
    case Ease::InOutElastic: return InOut(InElastic, t);
    case Ease::InBounce: return InBounce(t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut(InBounce, t);
  }
  return t;
}

// In the order of Ease: both name functions use the position as the enum's value.
constexpr const char* kNames[kEaseCount] = {
    "Linear",    "InSine",     "OutSine",    "InOutSine",    "InQuad",    "OutQuad",    "InOutQuad",
    "InCubic",   "OutCubic",   "InOutCubic", "InQuart",      "OutQuart",  "InOutQuart", "InQuint",
    "OutQuint",  "InOutQuint", "InExpo",     "OutExpo",      "InOutExpo", "InBack",     "OutBack",
    "InOutBack", "InElastic",  "OutElastic", "InOutElastic", "InBounce",  "OutBounce",  "InOutBounce"};

}  // namespace

// NaN fails the test `t > 0` and so gives 0.
float EaseValue(Ease ease, float t) {
  // The ends are exact whatever the formula's rounding.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  return Raw(ease, t);
}

const char* EaseName(Ease ease) {
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kNames[i] : "Linear";
}

std::optional<Ease> EaseFromName(std::string_view name) {
  for (int i = 0; i < kEaseCount; ++i)
    if (name == kNames[i]) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace engine
