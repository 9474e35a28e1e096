/*
 * Runs coroutines in two kinds of frame pass, one for ordinary waits and one for end-of-frame
 * waits. Awaiting something stores a condition in the promise of the coroutine that suspended; a
 * pass walks the entries in start order, finds the innermost coroutine of each, tests its
 * condition and resumes it. Finishing frees the coroutine at once, but the entry leaves the list
 * only at the end of a pass, so positions hold while bodies start or stop routines.
 */
#include "engine/routine.h"

#include <algorithm>
#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/time.h"

namespace engine {

void Routine::WaitAwaiter::await_suspend(Handle h) {
  // The frame is stamped here, replacing the 0 from await_transform, because Ready compares it to
  // keep a wait from ending in the frame it began.
  condition.suspendedFrame = Time::frameCount();
  h.promise().wait = std::move(condition);
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitSeconds w) {
  // The deadline is fixed once, at the co_await: at time 10.0 a wait of 0.5 ends in the first
  // ordinary pass whose time is at least 10.5. Zero seconds still waits for a later frame.
  const double until = Time::timeAsDouble() + w.seconds;
  return {WaitCondition{false, [until] { return Time::timeAsDouble() >= until; }, 0, false}};
}

Routine::WaitAwaiter Routine::promise_type::await_transform(WaitRealSeconds w) {
  const double until = Time::realTimeSinceStartAsDouble() + w.seconds;
  return {WaitCondition{false, [until] { return Time::realTimeSinceStartAsDouble() >= until; }, 0, false}};
}

// The owner is held weakly: a routine may outlive it for the rest of its
// current step (a body that destroys its owner), and its failure is still
// reported by the names taken at start.
struct RoutineScheduler::Entry {
  uint64_t id;
  const Behaviour* ownerKey;  // compared, never read
  Ref<Behaviour> owner;
  const char* ownerType;
  std::string ownerName;
  Routine::Handle root;
  bool stopped = false;
};

namespace {
// Only the innermost coroutine holds a live wait; the ones awaiting it are resumed through
// FinalAwaiter when it ends.
Routine::Handle Leaf(Routine::Handle h) {
  while (h.promise().child) h = h.promise().child;
  return h;
}

// An ordinary wait begun in frame 10 can end in frame 11 at the earliest. An end-of-frame wait
// begun during frame 10's ordinary pass can end in that same frame's end pass.
bool Ready(const WaitCondition& wait, bool endOfFramePhase, bool inEndOfFrameNow) {
  if (wait.endOfFrame != endOfFramePhase) return false;
  const int64_t frame = Time::frameCount();
  if (wait.endOfFrame) {
    // Awaited during an end-of-frame pass: the next frame's pass.
    if (wait.suspendedAtEndOfFrame && frame <= wait.suspendedFrame) return false;
  } else if (frame <= wait.suspendedFrame) {
    return false;
  }
  (void)inEndOfFrameNow;
  return !wait.ready || wait.ready();
}

RoutineScheduler::FailureListener& Listener() {
  static RoutineScheduler::FailureListener listener;
  return listener;
}

// `owner` is null when the routine's owner is gone by now.
void LogRoutineError(const char* type, const std::string& where, std::exception_ptr error, const Behaviour* owner) {
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Log::Error("Routine of " + std::string(type) + " on '" + where + "' failed: " + what);
  if (auto listener = Listener()) listener(owner, what);  // a copy: it may replace itself
}
}  // namespace

void RoutineScheduler::SetFailureListener(FailureListener listener) { Listener() = std::move(listener); }

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
  // Handles do not own their coroutines, so suspended ones must be destroyed by hand; nested ones
  // go with them, held by the awaiter in the parent's frame.
  for (auto& e : entries_)
    if (e->root) e->root.destroy();
}

RoutineHandle RoutineScheduler::Start(Behaviour* owner, Routine routine) {
  if (!routine.valid()) return {};
  auto entry = std::make_unique<Entry>(
      Entry{nextId_++, owner, Ref<Behaviour>(owner), owner ? owner->GetTypeName() : "?",
            owner && owner->sceneObject() ? owner->sceneObject()->name : "?", routine.release()});
  Entry* raw = entry.get();
  // Listed before its first step so that the body can stop itself or be found by owner; the raw
  // pointer stays good when the vector grows.
  entries_.push_back(std::move(entry));
  // A routine may start another from its body, so the outer one is restored afterwards.
  Entry* outer = running_;
  running_ = raw;
  raw->root.resume();
  running_ = outer;
  raw->root.promise().wait.suspendedAtEndOfFrame = false;
  if (raw->root.done() || raw->stopped) {
    Finish(*raw);
    return {};
  }
  return {raw->id};
}

void RoutineScheduler::Finish(Entry& entry) {
  if (entry.root) {
    if (entry.root.done() && entry.root.promise().error) {
      Behaviour* owner = entry.owner.Get();
      if (owner) {
        entry.ownerType = owner->GetTypeName();
        if (owner->sceneObject()) entry.ownerName = owner->sceneObject()->name;
      }
      // Reported before the destroy, because the exception lives in the promise.
      LogRoutineError(entry.ownerType, entry.ownerName, entry.root.promise().error, owner);
    }
    entry.root.destroy();
    entry.root = {};
  }
  entry.stopped = true;
  needsCompact_ = true;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& e : entries_) {
    if (e->id != handle.id || e->stopped) continue;
    e->stopped = true;
    needsCompact_ = true;
    // A routine that stops itself is destroyed once it has suspended.
    if (e.get() != running_) Finish(*e);
  }
}

void RoutineScheduler::StopAll(const Behaviour* owner) {
  for (auto& e : entries_) {
    if (e->ownerKey != owner || e->stopped) continue;
    e->stopped = true;
    needsCompact_ = true;
    if (e.get() != running_) Finish(*e);
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](auto& e) { return e->id == handle.id && !e->stopped; });
}

size_t RoutineScheduler::count() const {
  return std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->stopped; });
}

bool RoutineScheduler::Step(Entry& entry, bool endOfFramePhase) {
  if (entry.ownerKey && !entry.owner) {  // its owner went without stopping it
    Finish(entry);
    return false;
  }
  Routine::Handle leaf = Leaf(entry.root);
  if (!Ready(leaf.promise().wait, endOfFramePhase, endOfFramePhase)) return false;
  running_ = &entry;
  leaf.resume();
  running_ = nullptr;
  if (!entry.root.done()) {
    // The leaf is looked up again: the step may have ended a nested routine or begun another.
    Leaf(entry.root).promise().wait.suspendedAtEndOfFrame = endOfFramePhase;
  }
  if (entry.root.done() || entry.stopped) Finish(entry);
  return true;
}

void RoutineScheduler::Resume(bool endOfFramePhase) {
  // Routines started during this pass wait for the next one.
  const size_t n = entries_.size();
  // Indexed rather than iterated, since a body may start routines and make the vector reallocate.
  for (size_t i = 0; i < n; ++i) {
    Entry& e = *entries_[i];
    if (e.stopped || !e.root) continue;
    Step(e, endOfFramePhase);
  }
  Compact();
}

void RoutineScheduler::ResumeFrame() { Resume(false); }
void RoutineScheduler::ResumeEndOfFrame() { Resume(true); }

void RoutineScheduler::Compact() {
  if (!needsCompact_ || running_) return;
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return e->stopped && !e->root; }),
                 entries_.end());
  needsCompact_ = false;
}

}  // namespace engine
