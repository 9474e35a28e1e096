#pragma once
// An animation clip: a length, a wrap mode, curves that move, turn, scale,
// colour, fade and show or hide objects of a tree, and timed events. A
// ClipPlayer plays clips on the object it sits on.
//
// Clips are assets: files with the extension ".anim" in the built-in
// resources or in bundles (RegisterAnimationComponents registers the type).
// The file is JSON; every key is optional:
//   {"length": 1.5,            seconds (default: the latest key or event time)
//    "wrapMode": "Loop",       Once | Loop | PingPong | HoldLast (Once)
//    "events": [{"time": 0.5, "function": "labels", "text": "hit"}],
//    "curves": [{"path": "Arm/Hand", "property": "rotation.z",
//                "interpolation": "Hermite",   Constant | Linear | Hermite (Hermite)
//                "keys": [[0, 0], [0.5, 90, 0, 0]]}]}
// An event names a message method of the components of the playing object
// (SendMessage) and passes its "text" ("" when absent). A key is
// [time, value] (flat tangents) or [time, value, inTangent, outTangent].
// A curve's "path" names the animated object below the playing one by
// child names ("" or absent: the playing object itself).
//
// Properties (one number each):
//   position.x/y/z          the Transform's local position (for a UiRect
//                           too: its position in the parent's space, so a
//                           clip moves an object the same whatever its anchors)
//   anchoredPosition.x/y    a UiRect's anchored position (plain Transforms: skipped)
//   scale.x/y/z             local scale
//   rotation.x/y/z          local rotation as Euler degrees
//   color.r/g/b/a           the object's Graphic colour
//   alpha                   the object's opacity (the Graphic's alpha)
//   active                  the object is active while the value is >= 0.5
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/object.h"
#include "engine/ui/animation/animation_curve.h"

namespace engine {

struct AnimationEvent {
  float time = 0;
  std::string functionName;
  std::string stringParameter;
  bool operator==(const AnimationEvent&) const = default;
};

// What a curve animates: one component of one value of an object.
struct CurveProperty {
  enum class Target { Position, AnchoredPosition, Scale, Rotation, Color, Alpha, Active };
  Target target = Target::Position;
  int component = 0;  // x y z / r g b a
  bool operator==(const CurveProperty&) const = default;

  // From its file name ("position.x", "alpha"); nothing when unknown.
  static std::optional<CurveProperty> Parse(std::string_view name);
  std::string Name() const;
};

struct ClipCurve {
  std::string path;  // below the playing object; "" for itself
  CurveProperty property;
  AnimationCurve curve;
};

class AnimationClip final : public Object {
  APPCRADLE_OBJECT(AnimationClip, Object)

 public:
  // What playback does at the clip's ends. Once: stops at the end (the
  // clip is then not playing and its time is back at 0). Loop: starts
  // again from 0. PingPong: plays back and forth. HoldLast: holds the
  // last frame and keeps playing.
  enum class WrapMode { Once, Loop, PingPong, HoldLast };

  explicit AnimationClip(std::string name = {});

  // A new clip with this one's length, wrap mode, curves and events.
  std::shared_ptr<AnimationClip> Clone(std::string name) const;
  // The ".anim" format above. Null and the fault (one line, without the
  // clip's name: asset loading adds it) on bad data.
  static std::shared_ptr<AnimationClip> FromJson(std::string name, std::string_view json, std::string* error);

  float length() const { return length_; }
  // Negative or NaN lengths read as 0.
  void SetLength(float seconds);
  WrapMode wrapMode = WrapMode::Once;

  // In time order; events at the same time in the order they were added.
  // Events outside 0..length never fire.
  const std::vector<AnimationEvent>& events() const { return events_; }
  void AddEvent(AnimationEvent event);

  const std::vector<ClipCurve>& curves() const { return curves_; }
  // Replaces the curve of the same path and property, or adds one.
  void SetCurve(std::string path, CurveProperty property, AnimationCurve curve);
  bool HasCurve(const std::string& path, CurveProperty property) const;

  // The curves grouped by object and value, so a pose writes each value
  // once: curve[i] is the index in curves() of component i, or -1.
  struct CurveGroup {
    std::string path;
    CurveProperty::Target target;
    int curve[4] = {-1, -1, -1, -1};
  };
  // Built on the first read after curves were added, so adding many curves
  // stays linear.
  const std::vector<CurveGroup>& groups() const;

 private:
  void Regroup() const;
  using CurveKey = std::tuple<std::string, CurveProperty::Target, int>;

  float length_ = 0;
  std::vector<AnimationEvent> events_;
  std::vector<ClipCurve> curves_;
  std::map<CurveKey, size_t> curveIndex_;  // into curves_
  mutable std::vector<CurveGroup> groups_;
  mutable bool groupsStale_ = false;
};

}  // namespace engine
