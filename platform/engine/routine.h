#pragma once
// Frame routines: C++20 coroutines resumed by the frame loop.
//
//   Routine Blink(Image* img) {
//     for (;;) { img->SetEnabled(!img->enabled()); co_await WaitSeconds{0.5f}; }
//   }
//   StartRoutine(Blink(image));
//
// A routine can await another routine (it runs nested and the awaiting one
// resumes when it ends, its exception rethrown), an AsyncOperation, or one of
// the yield instructions below.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/async_operation.h"

namespace engine {

struct NextFrame {};
struct EndOfFrame {};
struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

struct WaitCondition {
  bool endOfFrame = false;
  std::function<bool()> ready;  // empty: ready at the next opportunity
  int64_t suspendedFrame = 0;
  bool suspendedAtEndOfFrame = false;
};

class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct WaitAwaiter {
    WaitCondition condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle h);
    void await_resume() const noexcept {}
  };

  struct ChildAwaiter;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto parent = h.promise().parent;
      if (parent) return parent;
      return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    WaitCondition wait;
    Handle parent;  // the routine awaiting this one
    Handle child;   // the routine this one awaits
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    WaitAwaiter await_transform(NextFrame) { return {}; }
    WaitAwaiter await_transform(EndOfFrame) { return {WaitCondition{true, {}, 0, false}}; }
    WaitAwaiter await_transform(WaitSeconds w);
    WaitAwaiter await_transform(WaitRealSeconds w);
    WaitAwaiter await_transform(WaitUntil w) { return {WaitCondition{false, std::move(w.predicate), 0, false}}; }
    WaitAwaiter await_transform(WaitWhile w) {
      return {WaitCondition{false, [p = std::move(w.predicate)] { return !p(); }, 0, false}};
    }
    WaitAwaiter await_transform(AsyncOperation& op) {
      // Whoever else owns it may let go while we wait.
      if (auto keep = op.weak_from_this().lock())
        return {WaitCondition{false, [keep = std::move(keep)] { return keep->isDone(); }, 0, false}};
      return {WaitCondition{false, [&op] { return op.isDone(); }, 0, false}};
    }
    template <class Op>
    requires std::is_base_of_v<AsyncOperation, Op> WaitAwaiter await_transform(std::shared_ptr<Op> op) {
      return {WaitCondition{false, [op = std::move(op)] { return op->isDone(); }, 0, false}};
    }
    ChildAwaiter await_transform(Routine&& child);
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() { Reset(); }

  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.valid(); }
  std::coroutine_handle<> await_suspend(Handle parent) {
    Handle c = child.handle_;
    c.promise().parent = parent;
    parent.promise().child = c;
    return c;  // runs the child at once, up to its first suspension
  }
  void await_resume() {
    if (!child.valid()) return;
    Handle c = child.handle_;
    if (auto parent = c.promise().parent) parent.promise().child = {};
    if (auto error = c.promise().error) std::rethrow_exception(error);
  }
};

inline Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return ChildAwaiter{std::move(child)};
}

class Behaviour;

// Names one started routine; stays valid (and harmless) after it ends.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// Owned by the Player; resumes routines once per frame in start order.
class RoutineScheduler {
 public:
  RoutineScheduler();
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine to its first suspension; a routine that ends there is
  // not kept and the returned handle names nothing that is running.
  RoutineHandle Start(Behaviour* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Behaviour* owner);
  bool IsRunning(RoutineHandle handle) const;
  size_t count() const;

  void ResumeFrame();       // after Update
  void ResumeEndOfFrame();  // after rendering would happen

  // Told of every routine that ended with an exception, after its line is
  // logged (the application ends a failed start-up this way), with the owner,
  // or null when it is gone by then. One for the process; an empty function
  // removes it.
  using FailureListener = std::function<void(const Behaviour* owner, const std::string& what)>;
  static void SetFailureListener(FailureListener listener);

 private:
  struct Entry;
  void Resume(bool endOfFramePhase);
  bool Step(Entry& entry, bool endOfFramePhase);
  void Finish(Entry& entry);
  void Compact();
  std::vector<std::unique_ptr<Entry>> entries_;
  uint64_t nextId_ = 1;
  Entry* running_ = nullptr;
  bool needsCompact_ = false;
};

}  // namespace engine
