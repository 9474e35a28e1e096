#pragma once
// The arithmetic of a scroll view, free of objects so that it can be
// checked on its own: how far content bounds stick out of the view, the
// resistance of an elastic edge, the spring back and the glide of inertia.
#include "engine/math.h"

namespace engine::ScrollPhysics {

// Bounds as min/max corners in the viewport's local space.
struct Bounds {
  Vector2 min, max;
  Vector2 size() const { return max - min; }
  bool operator==(const Bounds&) const = default;
};

// The content's bounds grown to at least the view's size, the growth shared
// out by the content's pivot: a short content sits where its pivot puts it
// and cannot be dragged away from there.
Bounds FitContentToView(Bounds content, Vector2 viewSize, Vector2 pivot);

// What has to be added to `delta` so that the content, moved by it, covers
// the view along the enabled axes (zero where it already does).
Vector2 OffsetToCover(const Bounds& view, const Bounds& content, Vector2 delta, bool horizontal, bool vertical);

// The distance an elastic edge lets the content follow a pull of
// `overStretch` past it: less than the pull, never more than the view.
float RubberDelta(float overStretch, float viewSize);

// Moves `current` toward `target` like a critically damped spring that
// takes about `smoothTime` seconds; `velocity` is carried between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime);

// Velocity after `deltaTime` seconds of inertia: `rate` is what is left of
// it after one second (0: stops at once, 1: never slows). Speeds under one
// unit per second stop.
float Decelerate(float velocity, float rate, float deltaTime);

// The distance a glide covers in `deltaTime` seconds while its speed decays
// continuously as Decelerate has it, with `velocity` moved on to the end of
// it (stopped under one unit per second). Exact for any step: many short
// frames cover what one long frame does.
double Glide(double& velocity, float rate, double deltaTime);

// 0 when the content's low edge (left, bottom) is at the view's, 1 when
// its high edge is; a content no larger than the view reads 0 or 1 by which
// side it sticks out.
float NormalizedPosition(float viewMin, float viewSize, float contentMin, float contentSize);

// How far the content must move along one axis for the normalized position
// to read `value`.
float MoveForNormalizedPosition(float value, float viewMin, float viewSize, float contentMin, float contentSize);

}  // namespace engine::ScrollPhysics
