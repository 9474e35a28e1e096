/*
 * Runs the tweens and implements their handles. A slot is split in two: Hot holds numbers and
 * flags, Cold the callbacks, the tracked target and a sequence's items. Makers take a slot through
 * Allocate and return a handle, which later calls look up by service, index and serial. Each frame
 * RunPhase moves positions on and calls Advance, which captures the start value once, applies the
 * eased value and runs callbacks; a sequence drives its children through PlaySequenceTo. Ended
 * tweens are only marked, and Release frees their slots when the walk is over, so a callback may
 * end the tween being worked on.
 */
#include "engine/tween/tween_service.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/transform.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {

TweenService* g_current = nullptr;
// Service ids start at 1, because an empty handle has service 0.
uint32_t g_nextServiceId = 1;

float Blend(float from, float to, float eased) {
  // The ends are returned as they are, since the sum can miss `to`: from 1e8 to 1, the float
  // difference rounds to -1e8 and the sum gives 0.
  if (eased == 0) return from;
  if (eased == 1) return to;
  return from + (to - from) * eased;
}

bool IsOdd(double loop) { return loop < 1e15 ? (static_cast<int64_t>(loop) & 1) != 0 : std::fmod(loop, 2.0) == 1; }

// The same angle moved by whole turns to within 180 degrees of `from`.
float Nearest(float from, float to) { return from + std::remainder(to - from, 360.f); }

}  // namespace

TweenService::TweenService() : id_(g_nextServiceId++) {
  if (g_nextServiceId == 0) g_nextServiceId = 1;
  g_current = this;
}

TweenService::~TweenService() {
  if (g_current == this) g_current = nullptr;
}

TweenService* TweenService::Current() {
  if (g_current) return g_current;
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<TweenService>() : nullptr;
}

// A slot is reused with a new serial, so a handle to an earlier tween no longer matches. A dead
// slot not yet released is still found, which is why callers that change a tween also check for
// State::Live.
TweenService::Hot* TweenService::Find(const Tween& handle) {
  if (handle.service_ != id_ || handle.index_ / kChunk >= hot_.size()) return nullptr;
  Hot& h = hot(handle.index_);
  return h.serial == handle.serial_ && h.state != State::Free ? &h : nullptr;
}

Tween TweenService::HandleOf(uint32_t index) const { return Tween(id_, index, hot(index).serial); }

uint32_t TweenService::Allocate(Channel channel) {
  if (free_.empty()) {
    const auto base = static_cast<uint32_t>(hot_.size() * kChunk);
    // Slots live in chunks that stay in place when the vectors grow, so a Hot or Cold reference
    // held across a callback stays valid when that callback makes more tweens.
    hot_.push_back(std::make_unique<Hot[]>(kChunk));
    cold_.push_back(std::make_unique<Cold[]>(kChunk));
    free_.reserve(free_.size() + kChunk);
    for (uint32_t i = kChunk; i-- > 0;) free_.push_back(base + i);
    released_.reserve(hot_.size() * kChunk);
  }
  const uint32_t index = free_.back();
  free_.pop_back();
  Hot& h = hot(index);
  // The serial outlives the reset: it tells the slot's earlier handles from the new one.
  const uint32_t serial = h.serial;
  h = Hot();
  h.serial = serial;
  h.state = State::Live;
  h.channel = channel;
  // RunPhase skips a tween in the frame it was made in, which it knows from this number.
  if (Player* player = Player::CurrentOrNull()) h.bornFrame = player->time().frameCount;
  if (channel == Channel::Sequence) h.ease = Ease::Linear;
  active_.push_back({&h, index});
  return index;
}

int TweenService::ActiveCount() const {
  int n = 0;
  for (const Active& a : active_) n += a.slot->state == State::Live;
  return n;
}

void TweenService::KillTweensOf(const Object* target, bool complete) {
  if (!target) return;
  // Walked by position, because a completion may add tweens and move the list's storage. Children
  // of a sequence are left to their sequence.
  for (size_t i = 0; i < active_.size(); ++i) {
    const uint32_t index = active_[i].index;
    Hot& h = hot(index);
    if (h.state == State::Live && h.parent == kNone && h.hasTarget && cold(index).target.Get() == target)
      Kill(index, complete);
  }
}

void TweenService::RunPhase() {
  Player* player = Player::CurrentOrNull();
  if (!player) return;
  const TimeState& time = player->time();
  frame_ = time.frameCount;
  const double scaled = time.deltaTime, unscaled = time.unscaledDeltaTime;
  // Tweens made by callbacks join the list's end and wait for the next frame.
  for (size_t i = 0; i < active_.size(); ++i) {
    // Numbers on their way, in a line: nothing here calls out, so the list
    // stays as it is until the first tween that needs more.
    const Active* list = active_.data();
    for (const size_t n = active_.size(); i < n; ++i) {
      Hot& h = *list[i].slot;
      if (!h.fastNumber) break;
      h.position += h.unscaled ? unscaled : scaled;
      const double local = h.position - h.delay;
      const double turns = local * h.perSecond;
      // NaN fails these tests too, as for a zero duration, where 0 times infinity is NaN; Advance
      // then deals with the tween.
      if (!(local >= 0 && turns < 1e15 && (h.loops < 0 || turns < h.loops))) break;
      // With a duration of 0.5, perSecond is 2: at local 1.6 turns is 3.2, so loop is 3 and t 0.2,
      // which a yoyo turns into 0.8.
      const auto loop = static_cast<int64_t>(turns);
      auto t = static_cast<float>(turns - static_cast<double>(loop));
      if (h.yoyo && (loop & 1)) t = 1 - t;
      *h.number = h.from[0] + (h.to[0] - h.from[0]) * EaseValue(h.ease, t);
    }
    if (i >= active_.size()) break;
    Hot& h = *active_[i].slot;
    const uint32_t index = active_[i].index;
    if (h.fastNumber) {
      Advance(index, h.position);  // counted above: at its end, or waiting for its delay
      continue;
    }
    if (h.state != State::Live || h.parent != kNone || h.bornFrame == frame_) continue;
    h.position += h.unscaled ? unscaled : scaled;
    Advance(index, h.position);
  }
  if (anyDead_) Release();
}

void TweenService::Release() {
  anyDead_ = false;
  released_.clear();
  size_t kept = 0;
  for (const Active& a : active_) {
    if (a.slot->state == State::Dead) released_.push_back(a.index);
    else active_[kept++] = a;
  }
  active_.resize(kept);
  // What the callbacks hold may run code when destroyed (a script reference
  // released): the lists above are settled first.
  for (uint32_t index : released_) {
    Cold& c = cold(index);
    c.target.Reset();
    c.curve = nullptr;
    c.onUpdate = nullptr;
    c.onComplete = nullptr;
    c.get = nullptr;
    c.set = nullptr;
    c.items.clear();
    c.appendAt = c.lastStart = 0;
    c.lastLoop = 0;
    Hot& h = hot(index);
    h.state = State::Free;
    // From here on the old handles no longer match. 0 is passed over, as it is the serial of an
    // empty handle.
    if (++h.serial == 0) h.serial = 1;
    free_.push_back(index);
  }
  released_.clear();
}

bool TweenService::TargetAlive(uint32_t index) { return !hot(index).hasTarget || cold(index).target.Get(); }

// Turns elapsed time into a loop number and the progress within it. With a duration of 2 and 3
// loops, local 5 gives turns 2.5: loop 2, t 0.5. At 6 the tween is done and held at loop 2 with t
// = 1, not at the start of a fourth loop. A zero duration is done at once, even when set to loop
// without end. A yoyo mirrors t in odd loops, so one of two loops finishes at 0.
void TweenService::Progress(const Hot& h, double local, double* t, bool* done, double* loop) const {
  const double d = h.duration;
  const int loops = h.loops == 0 ? 1 : h.loops;
  if (d <= 0 || (loops > 0 && local >= d * loops)) {
    *done = loops > 0 || d <= 0;
    *loop = std::max(loops, 1) - 1;
    *t = 1;
  } else {
    *done = false;
    const double turns = local / d;
    // Counted in an integer while it fits (cheaper than floor and fmod).
    *loop = turns < 1e15 ? static_cast<double>(static_cast<int64_t>(turns)) : std::floor(turns);
    *t = turns - *loop;
  }
  if (h.yoyo && IsOdd(*loop)) *t = 1 - *t;
}

// The curve is not asked at the ends, so a tween with a curve of any shape still lands on its
// exact end value.
float TweenService::Eased(uint32_t index, float t) {
  const Hot& h = hot(index);
  if (t <= 0 || t >= 1) return t <= 0 ? 0.f : 1.f;
  return h.hasCurve ? cold(index).curve(t) : EaseValue(h.ease, t);
}

// Runs once per tween, when its delay is over, so a sequence that repeats plays its children from
// the same start values each time.
void TweenService::Capture(uint32_t index) {
  Hot& h = hot(index);
  auto put = [&h](Vector3 v) {
    h.from[0] = v.x;
    h.from[1] = v.y;
    h.from[2] = v.z;
  };
  switch (h.channel) {
    case Channel::Number: h.from[0] = *h.number; break;
    case Channel::Setter: cold(index).get(h.from); break;
    case Channel::LocalPosition: put(h.transform->localPosition()); break;
    case Channel::Position: put(h.transform->position()); break;
    case Channel::LocalScale: put(h.transform->localScale()); break;
    case Channel::LocalRotation:
    case Channel::Rotation:
      put(h.channel == Channel::Rotation ? h.transform->eulerAngles() : h.transform->localEulerAngles());
      // The end is rewritten to an equal angle near the start: from 350 to 10 becomes 350 to 370,
      // a turn of 20 degrees instead of -340.
      if (h.rotateMode == RotateMode::Shortest)
        for (int i = 0; i < 3; ++i) h.to[i] = Nearest(h.from[i], h.to[i]);
      break;
    case Channel::AnchoredPosition: {
      const Vector2 v = h.rect->anchoredPosition();
      h.from[0] = v.x;
      h.from[1] = v.y;
      break;
    }
    case Channel::Sequence: break;
  }
}

void TweenService::Apply(uint32_t index, float eased) {
  Hot& h = hot(index);
  float v[4] = {};
  for (int i = 0; i < h.valueSize; ++i) v[i] = Blend(h.from[i], h.to[i], eased);
  const Vector3 v3{v[0], v[1], h.valueSize > 2 ? v[2] : 0.f};
  switch (h.channel) {
    case Channel::Number: *h.number = v[0]; break;
    case Channel::Setter:
      if (h.isInt) v[0] = std::nearbyint(v[0]);
      cold(index).set(v);
      break;
    case Channel::LocalPosition: h.transform->SetLocalPosition(v3); break;
    case Channel::Position: h.transform->SetPosition(v3); break;
    case Channel::LocalScale: h.transform->SetLocalScale(v3); break;
    case Channel::LocalRotation: h.transform->SetLocalEulerAngles(v3); break;
    case Channel::Rotation: h.transform->SetEulerAngles(v3); break;
    case Channel::AnchoredPosition: h.rect->SetAnchoredPosition({v[0], v[1]}); break;
    case Channel::Sequence: break;
  }
}

// Runs one callback of a slot and tells whether the tween is still alive after it. The callback is
// put back only if the slot still belongs to the same tween and no new one was set meanwhile. An
// exception derived from std::exception is logged and the tween goes on.
bool TweenService::Call(uint32_t index, std::function<void()> Cold::*which) {
  const uint32_t serial = hot(index).serial;
  // Moved out while it runs, so that the callback may replace itself.
  std::function<void()> fn = std::move(cold(index).*which);
  if (fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      Log::Error(std::string("tween callback failed: ") + e.what());
    }
  }
  if (hot(index).serial == serial && !(cold(index).*which)) cold(index).*which = std::move(fn);
  return Alive(index, serial);
}

void TweenService::Advance(uint32_t index, double position) {
  Hot& h = hot(index);
  if (h.channel == Channel::Sequence) return AdvanceSequence(index, position);
  const uint32_t serial = h.serial;
  if (!TargetAlive(index)) {
    MarkDead(h);
    return;
  }
  if (position < h.delay) return;
  if (!h.started) {
    h.started = true;
    Capture(index);
    // The getter may have ended this tween or destroyed its target.
    if (!Alive(index, serial) || !TargetAlive(index)) return;
  }
  // Decided again on each pass: the setters that could make the short way wrong clear the flag,
  // and the next pass through here sets it if it still applies.
  h.fastNumber = h.channel == Channel::Number && h.parent == kNone && !(h.hasTarget | h.hasUpdate | h.hasCurve);
  double t;
  bool done;
  double loop;
  Progress(h, position - h.delay, &t, &done, &loop);
  // A sequence keeps advancing its ended children with the position held at their end. Without
  // this return an early child would write its end value over a later one that moves the same
  // thing.
  if (done && h.parent != kNone && h.completed) return;  // already at its end
  Apply(index, done ? (h.yoyo && IsOdd(loop) ? 0.f : 1.f) : Eased(index, static_cast<float>(t)));
  if (h.hasUpdate && !Call(index, &Cold::onUpdate)) return;
  if (!done) {
    // Not at its end, so a child played again in a later loop calls its completion again.
    h.completed = false;
  } else if (h.parent == kNone) {
    Finish(index);
  } else {
    h.completed = true;
    Call(index, &Cold::onComplete);
  }
}

// A delay of 0.2 and 3 loops of 0.5 take 1.7 seconds. Endless loops count as one.
float TweenService::ChildSpan(uint32_t index) const {
  const Hot& h = hot(index);
  return h.delay + h.duration * static_cast<float>(h.loops > 0 ? h.loops : 1);
}

float TweenService::SequenceSpan(uint32_t index) {
  float span = cold(index).appendAt;  // an interval at the end counts
  for (const SequenceItem& item : cold(index).items) {
    float end = item.at;
    if (item.child != kNone && hot(item.child).serial == item.childSerial) {
      // A nested sequence has no fixed duration; it is worked out first because ChildSpan reads
      // it.
      if (hot(item.child).channel == Channel::Sequence) hot(item.child).duration = SequenceSpan(item.child);
      end += ChildSpan(item.child);
    }
    span = std::max(span, end);
  }
  return span;
}

void TweenService::AdvanceSequence(uint32_t index, double position) {
  Hot& h = hot(index);
  const uint32_t serial = h.serial;
  if (!TargetAlive(index)) {
    MarkDead(h);
    KillChildren(index);
    return;
  }
  if (position < h.delay) return;
  h.started = true;
  // Measured on every pass, since a callback may have appended something.
  h.duration = SequenceSpan(index);
  double t;
  bool done;
  double loop;
  Progress(h, position - h.delay, &t, &done, &loop);
  Cold& c = cold(index);
  if (loop > c.lastLoop) {
    // Finish the loop that ended, then start the next afresh.
    const bool forward = !(h.yoyo && IsOdd(c.lastLoop));
    // The old loop is played out to its end, the duration going forward or 0 going back, so that
    // children land there and pending callbacks run before `fired` is cleared.
    PlaySequenceTo(index, forward ? h.duration : 0, forward);
    if (!Alive(index, serial)) return;
    for (SequenceItem& item : cold(index).items) item.fired = false;
    cold(index).lastLoop = loop;
  }
  const bool forward = !(h.yoyo && IsOdd(loop));
  // Linear keeps the timeline's time in double, so that items land on it.
  const bool linear = !h.hasCurve && h.ease == Ease::Linear;
  const double eased = done ? (forward ? 1.0 : 0.0) : linear ? t : Eased(index, static_cast<float>(t));
  PlaySequenceTo(index, eased * h.duration, forward);
  if (!Alive(index, serial)) return;
  if (h.hasUpdate && !Call(index, &Cold::onUpdate)) return;
  if (!done) {
    h.completed = false;
  } else if (h.parent == kNone) {
    Finish(index);
  } else if (!h.completed) {
    h.completed = true;
    Call(index, &Cold::onComplete);
  }
}

// Brings the items to `time` on the timeline, in the order they were added and not by start time.
// A callback fires once per loop and only going forward; a child is first moved when its start is
// reached.
void TweenService::PlaySequenceTo(uint32_t index, double time, bool forward) {
  const uint32_t serial = hot(index).serial;
  // Callbacks may add to the list: it is read by position, afresh each time.
  for (size_t k = 0; k < cold(index).items.size(); ++k) {
    SequenceItem& item = cold(index).items[k];
    if (item.child == kNone) {
      if (forward && !item.fired && time >= item.at) {
        // Marked before the call, so that a callback which plays this sequence again, say by
        // Kill(true), does not run itself twice.
        item.fired = true;
        std::function<void()> fn = std::move(item.callback);
        if (fn) {
          try {
            fn();
          } catch (const std::exception& e) {
            Log::Error(std::string("tween callback failed: ") + e.what());
          }
        }
        // The call may have moved the list's storage, so `item` is not used after it.
        if (hot(index).serial == serial && k < cold(index).items.size()) cold(index).items[k].callback = std::move(fn);
      }
    } else if (Alive(item.child, item.childSerial)) {
      Hot& child = hot(item.child);
      if (time >= item.at || child.started) {
        // A started child is also moved when the time falls before it, which sets its position
        // back to 0. For a child at 1 with a span of 0.5, the times 1.2, 3 and 0.4 give 0.2, 0.5
        // and 0.
        const double local = std::clamp(time - item.at, 0.0, static_cast<double>(ChildSpan(item.child)));
        child.position = local;
        Advance(item.child, local);
      }
    }
    if (!Alive(index, serial)) return;
  }
}

void TweenService::Finish(uint32_t index) {
  Hot& h = hot(index);
  // Marked first: the completion sees an ended tween, and a Kill of it from inside returns at
  // once.
  MarkDead(h);
  if (h.channel == Channel::Sequence) KillChildren(index);
  std::function<void()> fn = std::move(cold(index).onComplete);
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Error(std::string("tween callback failed: ") + e.what());
  }
  // Put back, so it is destroyed with the slot, not inside this frame's walk.
  if (!cold(index).onComplete) cold(index).onComplete = std::move(fn);
}

// Ends the children, down through nested sequences, without calling their completions.
void TweenService::KillChildren(uint32_t index) {
  for (const SequenceItem& item : cold(index).items)
    if (item.child != kNone && Alive(item.child, item.childSerial)) {
      MarkDead(hot(item.child));
      if (hot(item.child).channel == Channel::Sequence) KillChildren(item.child);
    }
}

void TweenService::Kill(uint32_t index, bool complete) {
  Hot& h = hot(index);
  if (h.state != State::Live) return;
  const uint32_t serial = h.serial;
  // With the target gone there is nothing to complete, so the tween ends without touching the
  // value or calling its completion.
  if (!complete || !TargetAlive(index)) {
    MarkDead(h);
    if (h.channel == Channel::Sequence) KillChildren(index);
    return;
  }
  if (h.channel == Channel::Sequence) {
    h.duration = SequenceSpan(index);
    h.started = true;
    // Plays the timeline to its end, so callbacks not yet fired run and the children reach their
    // end values before the sequence's own completion.
    PlaySequenceTo(index, h.duration, true);
  } else {
    if (!h.started) {
      h.started = true;
      Capture(index);
    }
    if (Alive(index, serial) && TargetAlive(index)) {
      // A yoyo of 2 or 4 loops ends where it began; an endless one is completed at `to`.
      const bool back = h.yoyo && h.loops > 0 && h.loops % 2 == 0;
      Apply(index, back ? 0.f : 1.f);
    }
  }
  if (!Alive(index, serial)) return;
  if (h.parent != kNone) {
    MarkDead(h);
    Call(index, &Cold::onComplete);
  } else {
    Finish(index);
  }
}

// Takes a live tween into a sequence at time `at`. After Appends of 0.5 s and 1 s, the second
// starts at 0.5; a Join of 2 s starts there too and moves appendAt to 2.5, where the next Append
// goes. Insert leaves appendAt alone, but its tween becomes the one a later Join starts with.
void TweenService::Add(uint32_t sequence, float at, Tween child, bool advanceAppend) {
  Hot* c = Find(child);
  if (!c || c->state != State::Live || child.index_ == sequence) return;
  if (c->parent != kNone) {
    Log::Warning("a tween already in a sequence was not added to another");
    return;
  }
  c->parent = sequence;
  c->fastNumber = false;
  if (c->loops < 0) c->loops = 1;  // a timeline ends
  Cold& s = cold(sequence);
  s.items.push_back({at, child.index_, child.serial_, nullptr, false});
  s.lastStart = at;
  // Measured now: a delay or loop count set on the child later does not move what was appended
  // after it.
  const float end = at + ChildSpan(child.index_);
  if (advanceAppend) s.appendAt = std::max(s.appendAt, end);
}

// Handles.

bool Tween::IsActive() const {
  TweenService* s = TweenService::Current();
  TweenService::Hot* h = s ? s->Find(*this) : nullptr;
  return h && h->state == TweenService::State::Live;
}

float Tween::duration() const {
  TweenService* s = TweenService::Current();
  TweenService::Hot* h = s ? s->Find(*this) : nullptr;
  if (!h) return 0;
  return h->channel == TweenService::Channel::Sequence ? s->SequenceSpan(index_) : h->duration;
}

float Tween::elapsed() const {
  TweenService* s = TweenService::Current();
  TweenService::Hot* h = s ? s->Find(*this) : nullptr;
  return h ? static_cast<float>(h->position) : 0.f;
}

// Declares s and h for the setters below, and returns from them when the tween has ended, so that
// a chain of calls on an old handle does nothing.
#define APPCRADLE_TWEEN_SLOT                           \
  TweenService* s = TweenService::Current();           \
  TweenService::Hot* h = s ? s->Find(*this) : nullptr; \
  if (!h || h->state != TweenService::State::Live) return *this

Tween& Tween::SetEase(Ease ease) {
  APPCRADLE_TWEEN_SLOT;
  h->ease = ease;
  h->hasCurve = false;
  h->fastNumber = false;
  return *this;
}

Tween& Tween::SetEase(std::function<float(float)> curve) {
  APPCRADLE_TWEEN_SLOT;
  h->hasCurve = static_cast<bool>(curve);
  h->fastNumber = false;
  s->cold(index_).curve = std::move(curve);
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  APPCRADLE_TWEEN_SLOT;
  h->delay = std::isfinite(seconds) ? std::max(seconds, 0.f) : 0.f;
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  APPCRADLE_TWEEN_SLOT;
  h->loops = loops < 0 ? (h->parent == TweenService::kNone ? -1 : 1) : std::max(loops, 1);
  h->yoyo = type == LoopType::Yoyo;
  return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
  APPCRADLE_TWEEN_SLOT;
  h->unscaled = unscaled;
  return *this;
}

Tween& Tween::SetTarget(Object* target) {
  APPCRADLE_TWEEN_SLOT;
  h->hasTarget = target != nullptr;
  h->fastNumber = false;
  s->cold(index_).target.Reset(target);
  return *this;
}

Tween& Tween::OnUpdate(std::function<void()> fn) {
  APPCRADLE_TWEEN_SLOT;
  h->hasUpdate = static_cast<bool>(fn);
  h->fastNumber = false;
  s->cold(index_).onUpdate = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  APPCRADLE_TWEEN_SLOT;
  s->cold(index_).onComplete = std::move(fn);
  return *this;
}

void Tween::Kill(bool complete) {
  TweenService* s = TweenService::Current();
  if (s && s->Find(*this)) s->Kill(index_, complete);
}

#define APPCRADLE_SEQUENCE_SLOT                        \
  TweenService* s = TweenService::Current();           \
  TweenService::Hot* h = s ? s->Find(*this) : nullptr; \
  if (!h || h->state != TweenService::State::Live) return *this

Sequence& Sequence::Append(Tween tween) {
  APPCRADLE_SEQUENCE_SLOT;
  s->Add(index_, s->cold(index_).appendAt, tween, true);
  return *this;
}

Sequence& Sequence::Join(Tween tween) {
  APPCRADLE_SEQUENCE_SLOT;
  s->Add(index_, s->cold(index_).lastStart, tween, true);
  return *this;
}

Sequence& Sequence::Insert(float at, Tween tween) {
  APPCRADLE_SEQUENCE_SLOT;
  s->Add(index_, std::isfinite(at) ? std::max(at, 0.f) : 0.f, tween, false);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  APPCRADLE_SEQUENCE_SLOT;
  // lastStart stays as it is, so a Join after an interval still starts with the last tween.
  if (std::isfinite(seconds) && seconds > 0) s->cold(index_).appendAt += seconds;
  return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
  APPCRADLE_SEQUENCE_SLOT;
  TweenService::Cold& c = s->cold(index_);
  c.items.push_back({c.appendAt, TweenService::kNone, 0, std::move(fn), false});
  return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  APPCRADLE_SEQUENCE_SLOT;
  const float when = std::isfinite(at) ? std::max(at, 0.f) : 0.f;
  s->cold(index_).items.push_back({when, TweenService::kNone, 0, std::move(fn), false});
  return *this;
}

#undef APPCRADLE_TWEEN_SLOT
#undef APPCRADLE_SEQUENCE_SLOT

// Makers. Without a service (no Player) they give an empty handle.

namespace {

// NaN, infinite and negative durations become 0, which Progress treats as done at once.
float CheckedDuration(float duration) { return std::isfinite(duration) ? std::max(duration, 0.f) : 0.f; }

}  // namespace

Tween TweenTo(float& value, float end, float duration) {
  TweenService* s = TweenService::Current();
  if (!s) return {};
  const uint32_t index = s->Allocate(TweenService::Channel::Number);
  auto& h = s->hot(index);
  h.number = &value;
  h.to[0] = end;
  h.duration = CheckedDuration(duration);
  h.perSecond = 1.f / h.duration;  // infinite for 0: the short way declines it
  return s->HandleOf(index);
}

namespace {

// SizeOf, Write and Read have to agree on the number and order of floats for each type.
template <class T>
constexpr uint8_t SizeOf() {
  if constexpr (std::is_same_v<T, Vector2>) return 2;
  else if constexpr (std::is_same_v<T, Vector3>) return 3;
  else if constexpr (std::is_same_v<T, Color>) return 4;
  else return 1;
}

template <class T>
void Write(const T& v, float* out) {
  if constexpr (std::is_same_v<T, Vector2>) {
    out[0] = v.x, out[1] = v.y;
  } else if constexpr (std::is_same_v<T, Vector3>) {
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
  } else if constexpr (std::is_same_v<T, Color>) {
    out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
  } else {
    out[0] = static_cast<float>(v);
  }
}

template <class T>
T Read(const float* in) {
  if constexpr (std::is_same_v<T, Vector2>) return {in[0], in[1]};
  else if constexpr (std::is_same_v<T, Vector3>) return {in[0], in[1], in[2]};
  else if constexpr (std::is_same_v<T, Color>) return {in[0], in[1], in[2], in[3]};
  else if constexpr (std::is_same_v<T, int>) {
    // Clamped before the cast: a float past the int range (or NaN, from a
    // curve that gives one) is undefined.
    const double v = in[0];
    if (std::isnan(v)) return 0;
    // Held in double, because 2147483647 has no exact float and would round up to 2147483648, past
    // the int range.
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
  } else return in[0];
}

}  // namespace

template <class T>
Tween TweenValue(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
  TweenService* s = TweenService::Current();
  if (!s || !getter || !setter) return {};
  const uint32_t index = s->Allocate(TweenService::Channel::Setter);
  auto& h = s->hot(index);
  h.valueSize = SizeOf<T>();
  h.isInt = std::is_same_v<T, int>;
  Write(end, h.to);
  h.duration = CheckedDuration(duration);
  auto& c = s->cold(index);
  // The typed functions are wrapped to work on float arrays, so that Capture and Apply need one
  // channel for all five types.
  c.get = [g = std::move(getter)](float* out) { Write(g(), out); };
  c.set = [f = std::move(setter)](const float* in) { f(Read<T>(in)); };
  return s->HandleOf(index);
}

// The template's body is in this file, so other files can use only the types listed here. A new
// type needs a line here and, unless it is a plain number, branches in SizeOf, Write and Read.
template Tween TweenValue<float>(std::function<float()>, std::function<void(float)>, float, float);
template Tween TweenValue<int>(std::function<int()>, std::function<void(int)>, int, float);
template Tween TweenValue<Vector2>(std::function<Vector2()>, std::function<void(Vector2)>, Vector2, float);
template Tween TweenValue<Vector3>(std::function<Vector3()>, std::function<void(Vector3)>, Vector3, float);
template Tween TweenValue<Color>(std::function<Color()>, std::function<void(Color)>, Color, float);

// Uses the parameters transform, end and duration of the function it stands in. `extra` runs after
// the common fields are set.
#define APPCRADLE_TRANSFORM_TWEEN(channel, size, extra)               \
  TweenService* s = TweenService::Current();                          \
  if (!s || IsNull(transform)) return {};                             \
  const uint32_t index = s->Allocate(TweenService::Channel::channel); \
  auto& h = s->hot(index);                                            \
  h.transform = transform;                                            \
  h.valueSize = size;                                                 \
  h.to[0] = end.x, h.to[1] = end.y, h.to[2] = end.z;                  \
  h.duration = CheckedDuration(duration);                             \
  h.hasTarget = true;                                                 \
  s->cold(index).target.Reset(transform);                             \
  extra;                                                              \
  return s->HandleOf(index)

Tween TweenLocalPosition(Transform* transform, Vector3 end, float duration) {
  APPCRADLE_TRANSFORM_TWEEN(LocalPosition, 3, (void)0);
}
Tween TweenPosition(Transform* transform, Vector3 end, float duration) {
  APPCRADLE_TRANSFORM_TWEEN(Position, 3, (void)0);
}
Tween TweenLocalScale(Transform* transform, Vector3 end, float duration) {
  APPCRADLE_TRANSFORM_TWEEN(LocalScale, 3, (void)0);
}
Tween TweenLocalRotation(Transform* transform, Vector3 end, float duration, RotateMode mode) {
  APPCRADLE_TRANSFORM_TWEEN(LocalRotation, 3, h.rotateMode = mode);
}
Tween TweenRotation(Transform* transform, Vector3 end, float duration, RotateMode mode) {
  APPCRADLE_TRANSFORM_TWEEN(Rotation, 3, h.rotateMode = mode);
}
#undef APPCRADLE_TRANSFORM_TWEEN

Tween TweenAnchoredPosition(UiRect* rect, Vector2 end, float duration) {
  TweenService* s = TweenService::Current();
  if (!s || IsNull(rect)) return {};
  const uint32_t index = s->Allocate(TweenService::Channel::AnchoredPosition);
  auto& h = s->hot(index);
  h.rect = rect;
  h.valueSize = 2;
  h.to[0] = end.x, h.to[1] = end.y;
  h.duration = CheckedDuration(duration);
  h.hasTarget = true;
  s->cold(index).target.Reset(rect);
  return s->HandleOf(index);
}

Sequence MakeSequence() {
  TweenService* s = TweenService::Current();
  if (!s) return {};
  const uint32_t index = s->Allocate(TweenService::Channel::Sequence);
  Sequence sequence;
  // Sequence adds no fields to Tween, so assigning the base part fills the whole handle.
  static_cast<Tween&>(sequence) = s->HandleOf(index);
  return sequence;
}

}  // namespace engine
