/*
 * Works out scroll positions, edge corrections and motion from plain numbers and keeps nothing
 * between calls; a speed that must survive from step to step belongs to the caller. OffsetToCover
 * gives the correction at an edge, which RubberDelta softens while a pull lasts and SmoothDamp can
 * work off afterwards.
 */
#include "engine/ui/controls/scroll_physics.h"

#include <cmath>

namespace engine::ScrollPhysics {

Bounds FitContentToView(Bounds content, Vector2 viewSize, Vector2 pivot) {
  const Vector2 size = content.size();
  // A view 100 wide over content 60 wide leaves 40: with a pivot of 0.25 the low edge moves out by
  // 10 and the high edge by 30, so the pivot point itself stays where it was.
  const Vector2 excess = viewSize - size;
  if (excess.x > 0) {
    content.min.x -= excess.x * pivot.x;
    content.max.x += excess.x * (1 - pivot.x);
  }
  if (excess.y > 0) {
    content.min.y -= excess.y * pivot.y;
    content.max.y += excess.y * (1 - pivot.y);
  }
  return content;
}

namespace {

float AxisOffset(float viewMin, float viewMax, float min, float max) {
  if (min > viewMin) return viewMin - min;
  if (max < viewMax) return viewMax - max;
  return 0;
}

}  // namespace

Vector2 OffsetToCover(const Bounds& view, const Bounds& content, Vector2 delta, bool horizontal, bool vertical) {
  Vector2 offset;
  if (horizontal) offset.x = AxisOffset(view.min.x, view.max.x, content.min.x + delta.x, content.max.x + delta.x);
  if (vertical) offset.y = AxisOffset(view.min.y, view.max.y, content.min.y + delta.y, content.max.y + delta.y);
  return offset;
}

float RubberDelta(float overStretch, float viewSize) {
  if (viewSize <= 0) return 0;
  // A pull of 100 in a view of 100 gives 1 - 1/1.55, about 0.355, so the content follows 35.5
  // units; the fraction stays below 1 however long the pull.
  const float pulled = 1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1);
  return std::copysign(pulled * viewSize, overStretch);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
  if (deltaTime <= 0) return current;
  smoothTime = std::fmax(0.0001f, smoothTime);
  const float omega = 2 / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float result = target + (change + temp) * decay;
  // Never past the target: the spring settles instead of swinging back.
  if ((target - current > 0) == (result > target)) {
    result = target;
    velocity = 0;
  }
  return result;
}

float Decelerate(float velocity, float rate, float deltaTime) {
  velocity *= std::pow(MathUtil::Clamp01(rate), deltaTime);
  return std::fabs(velocity) < 1 ? 0 : velocity;
}

double Glide(double& velocity, float rate, double deltaTime) {
  if (deltaTime <= 0 || velocity == 0) return 0;
  const double r = MathUtil::Clamp01(rate);
  double distance = 0;
  // A rate of 1 needs its own branch, as ln 1 is 0 and would become the divisor below.
  if (r >= 1) {
    distance = velocity * deltaTime;
  } else if (r > 0) {
    // v(t) = v r^t, so the distance is v (r^dt - 1) / ln r.
    const double k = std::log(r);
    // At speed 100, rate 0.25 and half a second this covers about 36 units and leaves a speed of
    // 50. expm1 keeps the digits that r^dt - 1 would lose on very short frames.
    distance = velocity * std::expm1(k * deltaTime) / k;
    velocity *= std::exp(k * deltaTime);
  } else {
    velocity = 0;
  }
  if (std::fabs(velocity) < 1) velocity = 0;
  return distance;
}

float NormalizedPosition(float viewMin, float viewSize, float contentMin, float contentSize) {
  const float hidden = contentSize - viewSize;
  if (hidden <= 0.0001f) return viewMin > contentMin ? 1.f : 0.f;
  return (viewMin - contentMin) / hidden;
}

float MoveForNormalizedPosition(float value, float viewMin, float viewSize, float contentMin, float contentSize) {
  const float hidden = contentSize - viewSize;
  // The inverse of NormalizedPosition: with the view at 0..100 and content 300 long, 0.5 wants the
  // content's low edge at -100.
  const float wantedMin = viewMin - value * hidden;
  return wantedMin - contentMin;
}

}  // namespace engine::ScrollPhysics
