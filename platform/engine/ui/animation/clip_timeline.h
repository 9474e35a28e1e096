#pragma once
// The arithmetic of playback over a clip's time line, apart from any
// object: where a playing time samples the clip, when a Once clip has run
// out, and which events a step of playback crosses.
//
// Playing time runs unwrapped (a looping clip's time keeps growing past its
// length; playing backwards it falls below 0); the wrap mode maps it onto
// the clip. A clip of length 0 loops or ping-pongs as HoldLast.
#include <cstddef>
#include <vector>

#include "engine/ui/animation/animation_clip.h"

namespace engine::ClipTimeline {

// The clip time a playing time shows.
double SampleTime(AnimationClip::WrapMode mode, double length, double time);

// A Once clip has run out once playing reaches its end (forward) or its
// start (backwards); other modes never do.
bool HasEnded(AnimationClip::WrapMode mode, double length, double time, float speed);

// Appends to `out` the indices (in `events`, sorted by time) of the events
// crossed in the order playback crosses them. A step from t0 to t1 crosses
// what lies in (t0, t1] forward or in [t1, t0) backwards; a step that
// starts playback (`starting`) crosses only the events at the clip time t0
// shows. Looping fires an event once per pass, also several passes in one
// step (at most kMaxPasses: beyond that only the latest passes fire).
// PingPong fires an event on the way out and on the way back, an event at
// a turning point (0 or the length) once per turn. A time that is not
// finite crosses nothing.
inline constexpr long kMaxPasses = 1000;
void CrossedEvents(const std::vector<AnimationEvent>& events, AnimationClip::WrapMode mode, double length, double t0,
                   double t1, bool starting, std::vector<size_t>& out);

}  // namespace engine::ClipTimeline
