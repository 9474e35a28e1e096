/*
 * Keeps a list of clip states found by name and moves the playing one on each frame: Advance notes
 * which runs are playing, and AdvanceState works out the new time, writes the pose, delivers the
 * crossed events and stops a run that has ended. Event receivers may call back into the player, so
 * each run of a clip carries a serial number. Play and StopState hand out new ones, and
 * StillRunning compares them before playback goes further.
 */
#include "engine/ui/animation/clip_player.h"

#include <algorithm>
#include <utility>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/animation/clip_player_service.h"
#include "engine/ui/animation/clip_pose.h"
#include "engine/ui/animation/clip_timeline.h"

namespace engine {

float ClipState::normalizedTime() const {
  const float l = length();
  return l > 0 ? static_cast<float>(time / l) : 0.f;
}

// Takes values outside 0 to 1 as they are: 1.5 on a clip of 2 seconds sets the time to 3. On a
// clip of no length the time becomes 0.
void ClipState::SetNormalizedTime(float t) { time = static_cast<double>(t) * length(); }

// ---- clips ------------------------------------------------------------------

// A destroyed clip reads as absent.
ClipState* ClipPlayer::Find(std::string_view name) {
  for (auto& s : states_)
    if (s.clip->name == name) return s.clip->IsDestroyed() ? nullptr : &s;
  return nullptr;
}

const ClipState* ClipPlayer::Find(std::string_view name) const { return const_cast<ClipPlayer*>(this)->Find(name); }

// Keeps names unique within the list, which lets Find stop at the first match.
size_t ClipPlayer::Put(std::shared_ptr<AnimationClip> clip) {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].clip->name == clip->name) {
      // Only the clip is swapped. Time, speed, playing and serial stay, so a run in progress goes
      // on from the same time with the new clip.
      states_[i].clip = std::move(clip);
      return i;
    }
  ClipState state;
  state.clip = std::move(clip);
  states_.push_back(std::move(state));
  return states_.size() - 1;
}

std::vector<std::shared_ptr<AnimationClip>> ClipPlayer::clips() const {
  std::vector<std::shared_ptr<AnimationClip>> out;
  out.reserve(states_.size());
  for (auto& s : states_) out.push_back(s.clip);
  return out;
}

void ClipPlayer::SetClips(const std::vector<std::shared_ptr<AnimationClip>>& clips) {
  states_.clear();  // runs in progress end: their serials are never seen again
  for (auto& c : clips)
    if (c) Put(c);
  // Find also misses a destroyed clip, so a default of that kind is dropped too.
  if (hasDefault_ && !Find(defaultName_)) hasDefault_ = false;
}

std::shared_ptr<AnimationClip> ClipPlayer::clip() const {
  const ClipState* s = hasDefault_ ? Find(defaultName_) : nullptr;
  return s ? s->clip : nullptr;
}

void ClipPlayer::SetClip(std::shared_ptr<AnimationClip> clip) {
  if (!clip) {
    hasDefault_ = false;
    defaultName_.clear();
    return;
  }
  // The name is copied before the clip is moved into Put, after which the pointer is empty.
  defaultName_ = clip->name;
  hasDefault_ = true;
  Put(std::move(clip));
}

bool ClipPlayer::AddClip(const std::shared_ptr<AnimationClip>& clip, std::string_view name) {
  if (!clip || name.empty()) return false;
  // The clip's own name is the key of its state, so another name needs a copy; renaming the clip
  // itself would rename it for its other holders.
  Put(clip->name == name ? clip : clip->Clone(std::string(name)));
  return true;
}

AnimationClip* ClipPlayer::GetClip(std::string_view name) const {
  const ClipState* s = Find(name);
  return s ? s->clip.get() : nullptr;
}

ClipState* ClipPlayer::GetState(std::string_view name) { return Find(name); }

bool ClipPlayer::AddEvent(AnimationEvent event) {
  ClipState* s = hasDefault_ ? Find(defaultName_) : nullptr;
  if (!s || event.functionName.empty()) return false;
  // Held by anyone else (the asset cache, other players, a playback in
  // progress): this player takes its own copy.
  if (s->clip.use_count() > 1) s->clip = s->clip->Clone(s->clip->name);
  s->clip->AddEvent(std::move(event));
  return true;
}

// ---- playback -----------------------------------------------------------------

void ClipPlayer::StopState(ClipState& state) {
  state.playing = false;
  state.starting = false;
  state.time = 0;
  // A new serial ends the run even if an event stops the clip and plays it again at once: the clip
  // is playing then, but StillRunning sees a different number.
  state.serial = ++nextSerial_;
}

bool ClipPlayer::Play() {
  if (!hasDefault_ || !Find(defaultName_)) return false;
  return Play(std::string_view(defaultName_));
}

bool ClipPlayer::Play(std::string_view name) {
  ClipState* target = Find(name);
  if (!target) {
    Log::Warning("ClipPlayer of '" + Log::Value(sceneObject() ? sceneObject()->name : std::string()) +
                 "': no clip named '" + Log::Value(name) + "' to play");
    return false;
  }
  for (auto& s : states_)
    if (&s != target && s.playing) StopState(s);
  // The time is left alone, so a time set beforehand is the starting point: SetNormalizedTime(0.5)
  // on a stopped clip of 2 seconds makes Play begin at 1 second.
  if (!target->playing) {
    target->playing = true;
    target->starting = true;
    target->serial = ++nextSerial_;
  }
  return true;
}

void ClipPlayer::Stop() {
  for (auto& s : states_) StopState(s);
}

void ClipPlayer::Stop(std::string_view name) {
  if (ClipState* s = Find(name)) StopState(*s);
}

bool ClipPlayer::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const ClipState& s) { return s.playing; });
}

bool ClipPlayer::IsPlaying(std::string_view name) const {
  const ClipState* s = Find(name);
  return s && s->playing;
}

void ClipPlayer::OnEnable() {
  if (auto* service = ClipPlayerService::Current()) service->Add(this);
  // Disabling leaves the states as they are, so a clip that was under way goes on from its time,
  // and the default starts only if nothing was playing.
  if (playAutomatically && !isPlaying()) Play();
}

void ClipPlayer::OnDisable() {
  if (auto* service = ClipPlayerService::Current()) service->Remove(this);
}

// ---- advancing ----------------------------------------------------------------

bool ClipPlayer::StillRunning(size_t index, uint64_t serial) const {
  // The index is tested before the element is read, because a receiver may have shortened the list
  // through SetClips.
  return !IsDestroyed() && isActiveAndEnabled() && index < states_.size() && states_[index].serial == serial &&
         states_[index].playing;
}

void ClipPlayer::Advance(float deltaTime) {
  // The runs playing now: a clip started by an event during this walk is
  // first shown in the next frame.
  runs_.clear();
  // 0 can mark a state that is not playing, since serials are counted up before use and begin at
  // 1.
  for (auto& s : states_) runs_.push_back(s.playing ? s.serial : 0);
  std::vector<uint64_t> runs;
  runs.swap(runs_);  // a nested Advance (an event driving the player) gets its own
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i] != 0 && StillRunning(i, runs[i])) AdvanceState(i, deltaTime);
  runs.clear();
  // Hands the buffer back so that its capacity serves the next frame.
  runs_.swap(runs);
}

void ClipPlayer::AdvanceState(size_t index, float deltaTime) {
  ClipState& state = states_[index];
  if (state.clip->IsDestroyed()) {  // its bundle was unloaded with its assets
    StopState(state);
    return;
  }
  // Held across the callbacks below: the object and the clip may be let go.
  const std::shared_ptr<SceneObject> root = sceneObject()->shared();
  const std::shared_ptr<AnimationClip> clip = state.clip;
  const uint64_t serial = state.serial;
  const bool starting = state.starting;
  const double t0 = state.time;
  // The first phase of a run shows its start time and leaves the frame's time out. After that,
  // time 0.5 with a frame of 0.1 at speed 2 becomes 0.7.
  const double t1 = starting ? t0 : t0 + static_cast<double>(deltaTime) * state.speed;
  const float speed = state.speed;
  state.starting = false;
  // Stored before any callback runs, so a receiver reads the new time and a time it sets itself is
  // not overwritten afterwards.
  state.time = t1;
  const double length = clip->length();

  // The list is taken out of the member for the walk, so a nested Advance cannot clear the events
  // still to be delivered.
  std::vector<AnimationEvent> due;
  due.swap(due_);
  due.clear();
  crossed_.clear();
  ClipTimeline::CrossedEvents(clip->events(), clip->wrapMode, length, t0, t1, starting, crossed_);
  // Events are copied, because a receiver may add events to the clip and move its vector.
  for (size_t i : crossed_) due.push_back(clip->events()[i]);

  // A run cannot end in its starting phase, so its first pose is shown before it can be stopped.
  const bool ended = !starting && ClipTimeline::HasEnded(clip->wrapMode, length, t1, speed);
  // The pose is written before the events fire, so receivers find the objects already moved. If
  // ApplyClipPose returns false, no event is delivered and the run is not stopped here.
  bool running =
      ApplyClipPose(*clip, *root, static_cast<float>(ClipTimeline::SampleTime(clip->wrapMode, length, t1))) &&
      StillRunning(index, serial);
  for (size_t i = 0; running && i < due.size(); ++i) {
    Deliver(due[i], clip->name);
    running = StillRunning(index, serial);
  }
  // Indexed afresh instead of through state, because a receiver that added clips may have moved
  // the vector's storage; StillRunning has just confirmed the index.
  if (running && ended) StopState(states_[index]);
  due.clear();
  due_.swap(due);
}

void ClipPlayer::Deliver(const AnimationEvent& event, const std::string& clipName) {
  SceneObject* go = sceneObject();
  // No warning follows when the player was destroyed or turned off during the message, even if
  // SendMessage returned false.
  if (go->SendMessage(event.functionName, event.stringParameter) || IsDestroyed() || !isActiveAndEnabled()) return;
  // Keyed by function name alone, so a looping clip, or a second clip with the same event, does
  // not repeat the warning.
  if (std::find(unanswered_.begin(), unanswered_.end(), event.functionName) != unanswered_.end()) return;
  unanswered_.push_back(event.functionName);
  Log::Warning("ClipPlayer of '" + Log::Value(go->name) + "': no component takes the event '" +
               Log::Value(event.functionName) + "' of clip '" + Log::Value(clipName) + "'");
}

}  // namespace engine
