#pragma once
// Plays AnimationClips on the object it sits on: a list of clips known by
// name, one of them the default, played by name or as the default. One
// clip plays at a time: playing one stops the others.
//
// Playback advances in the frame's animation phase by the scaled frame
// time times the clip's speed (negative: backwards). A clip that starts is
// first shown at its start time in the next animation phase, which also
// fires the events at that time; from then on each phase moves it on,
// writes the pose and fires, in order, the events it crossed (see
// clip_timeline.h). An event calls the message method of its function name
// on the object's components (SceneObject::SendMessage) with its text; a
// name that no component takes is reported once per player and name. A
// receiver may stop or play clips, turn the player off or destroy the
// object: playback re-checks after each one and goes no further with a
// clip that no longer plays as it did.
//
// A disabled player, or one on an inactive object, holds its clips where
// they are. With playAutomatically the default clip starts whenever the
// player is enabled and nothing plays.
//
// Clips are assets shared by every player that lists them: adding an event
// through a player gives that player its own copy of the clip first. A clip
// destroyed (its bundle unloaded with its assets) stops and reads as absent.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/ui/animation/animation_clip.h"

namespace engine {

// One clip of a player and how it plays.
struct ClipState {
  std::shared_ptr<AnimationClip> clip;  // its name is the state's name
  // Seconds played: past the length when looping, below 0 backwards.
  double time = 0;
  float speed = 1;
  bool playing = false;

  const std::string& name() const { return clip->name; }
  float length() const { return clip->length(); }
  // time / length (0 for a clip of no length).
  float normalizedTime() const;
  void SetNormalizedTime(float t);

 private:
  friend class ClipPlayer;
  bool starting = false;  // shown at its start time in the next phase
  uint64_t serial = 0;    // which run of Play this is
};

class ClipPlayer final : public Behaviour {
  APPCRADLE_OBJECT(ClipPlayer, Behaviour)

 public:
  ClipPlayer() = default;

  bool playAutomatically = true;

  // The clips in order (the template field "clips"). Setting the list
  // replaces every clip; a later clip of the same name replaces an earlier
  // one. The default stays when a clip of its name is still there.
  std::vector<std::shared_ptr<AnimationClip>> clips() const;
  void SetClips(const std::vector<std::shared_ptr<AnimationClip>>& clips);
  // The default clip (the template field "clip"), added to the list when
  // it has no clip of that name yet, replacing the one of that name
  // otherwise. Null clears the default.
  std::shared_ptr<AnimationClip> clip() const;
  void SetClip(std::shared_ptr<AnimationClip> clip);

  // Adds `clip` under `name` (a renamed copy when the names differ),
  // replacing a clip of that name. False for a null clip or an empty name.
  bool AddClip(const std::shared_ptr<AnimationClip>& clip, std::string_view name);
  AnimationClip* GetClip(std::string_view name) const;
  int clipCount() const { return static_cast<int>(states_.size()); }

  // The state of the named clip, or null. Valid until clips are added or replaced.
  ClipState* GetState(std::string_view name);
  const std::vector<ClipState>& states() const { return states_; }

  // Plays the default clip: false when there is none.
  bool Play();
  // Plays the named clip, stopping the others; a clip already playing goes
  // on where it is. False and a warning when there is no such clip.
  bool Play(std::string_view name);
  // Stops every clip, or the named one, and sets its time back to 0. The
  // objects keep the pose they have.
  void Stop();
  void Stop(std::string_view name);
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;

  // Adds an event to this player's default clip (its own copy of it).
  // False when there is no default clip or the event names no function.
  bool AddEvent(AnimationEvent event);

  // Run by the animation phase: moves the playing clip on by `deltaTime`.
  void Advance(float deltaTime);

  void OnEnable() override;
  void OnDisable() override;

 private:
  ClipState* Find(std::string_view name);
  const ClipState* Find(std::string_view name) const;
  // Replaces or appends the state of `clip`'s name; returns its index.
  size_t Put(std::shared_ptr<AnimationClip> clip);
  void StopState(ClipState& state);
  // False when the player, its object or that run of the clip is gone.
  bool StillRunning(size_t index, uint64_t serial) const;
  void AdvanceState(size_t index, float deltaTime);
  void Deliver(const AnimationEvent& event, const std::string& clipName);

  std::vector<ClipState> states_;
  std::string defaultName_;
  bool hasDefault_ = false;
  uint64_t nextSerial_ = 0;
  // Scratch of Advance, kept for its capacity.
  std::vector<uint64_t> runs_;
  std::vector<size_t> crossed_;
  std::vector<AnimationEvent> due_;
  std::vector<std::string> unanswered_;  // event names already reported
};

}  // namespace engine
