#pragma once
// Tweens: a value moved from where it is to an end value over a duration,
// eased, on a transform, a UI rectangle, a plain number or any getter and
// setter pair. The tween service (tween_service.h) runs them in the frame's
// animation phase; what is made here is a handle to a pooled tween, and a
// handle whose tween has ended (or whose service is gone) does nothing.
//
//   TweenLocalPosition(arm, {0, 100, 0}, 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   auto seq = MakeSequence();
//   seq.Append(TweenValue<float>(get, set, 1, 2)).AppendCallback([] { ... }).Join(...);
//
// A tween starts counting in the frame after the one that made it, so it
// lasts its delay and duration from the moment it was made. Its start value
// is read when its delay is over (in a sequence: when the sequence reaches
// it). A tween whose target object is destroyed ends at once without
// touching the target and without calling its completion. Callbacks may
// kill their own tween or any other, make new ones, or destroy the target.
#include <cstdint>
#include <functional>

#include "engine/math.h"
#include "engine/tween/ease.h"

namespace engine {

class Object;
class Transform;
class UiRect;

enum class LoopType {
  Restart,  // each loop runs from the start value to the end value
  Yoyo,     // every second loop runs back
};

enum class RotateMode {
  Shortest,   // each angle turns the short way round (at most 180 degrees)
  FullTurns,  // each angle turns through the whole difference, whole turns included
};

class Tween {
 public:
  Tween() = default;

  // Running, waiting for its delay, or held by a sequence that has not ended.
  bool IsActive() const;
  // Seconds of one loop, the delay not counted (a sequence: all it holds).
  float duration() const;
  // Seconds counted since the tween was made (delay and loops included).
  float elapsed() const;

  // OutQuad unless set (a sequence: Linear, over its whole timeline).
  Tween& SetEase(Ease ease);
  // An easing curve over progress 0..1 (an AnimationCurve's Evaluate, say).
  Tween& SetEase(std::function<float(float)> curve);
  Tween& SetDelay(float seconds);
  // `loops` runs of the duration; -1 loops until killed.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // Counts unscaled time: runs at its pace whatever the time scale.
  Tween& SetUnscaledTime(bool unscaled = true);
  // The object the tween works on: when it is destroyed the tween ends.
  Tween& SetTarget(Object* target);
  // After every change of the value.
  Tween& OnUpdate(std::function<void()> fn);
  // Once, after the last change, when the tween ends by itself or by
  // Kill(true).
  Tween& OnComplete(std::function<void()> fn);

  // Ends the tween where it is; with `complete`, first moves it to its end
  // value and calls its completion (a sequence completes all it holds).
  void Kill(bool complete = false);

  bool operator==(const Tween&) const = default;

 protected:
  friend class TweenService;
  Tween(uint32_t service, uint32_t index, uint32_t serial) : service_(service), index_(index), serial_(serial) {}
  uint32_t service_ = 0;
  uint32_t index_ = 0;
  uint32_t serial_ = 0;
};

// Tweens played on one timeline: appended one after another, joined to run
// with the last one appended, or inserted at a time; callbacks at times.
// A tween handed to a sequence runs only as part of it.
class Sequence : public Tween {
 public:
  Sequence() = default;
  Sequence& Append(Tween tween);
  // Starts with the tween added last (at 0 when there is none).
  Sequence& Join(Tween tween);
  Sequence& Insert(float at, Tween tween);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float at, std::function<void()> fn);
};

// A number the caller owns and keeps alive as long as the tween runs
// (set a target to tie the two together).
Tween TweenTo(float& value, float end, float duration);

// Any value read and written through a getter and a setter: float, int
// (rounded to the nearest), Vector2, Vector3 or Color.
template <class T>
Tween TweenValue(std::function<T()> getter, std::function<void(T)> setter, T end, float duration);

// On a transform (which is the tween's target).
Tween TweenLocalPosition(Transform* transform, Vector3 end, float duration);
Tween TweenPosition(Transform* transform, Vector3 end, float duration);
Tween TweenLocalScale(Transform* transform, Vector3 end, float duration);
// To Euler angles in degrees.
Tween TweenLocalRotation(Transform* transform, Vector3 endEuler, float duration,
                         RotateMode mode = RotateMode::Shortest);
Tween TweenRotation(Transform* transform, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Shortest);
Tween TweenAnchoredPosition(UiRect* rect, Vector2 end, float duration);

Sequence MakeSequence();

}  // namespace engine
