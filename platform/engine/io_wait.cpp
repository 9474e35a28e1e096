#include "engine/io_wait.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace engine::IoWait {
namespace {

struct State {
  // Main thread only.
  std::vector<std::pair<uint64_t, std::function<bool()>>> sources;
  uint64_t nextSource = 1;
  Poller poller;

  // Shared with the threads that notify.
  std::mutex mutex;
  std::condition_variable arrived;
  uint64_t arrivals = 0;
  bool polling = false;
};

// Never destroyed: sources held by static objects may go during exit.
State& S() {
  static State* state = new State;
  return *state;
}

bool AnyPending(State& s) {
  // By index: a pending check may not register more, but stays safe if it does.
  for (size_t i = 0; i < s.sources.size(); ++i)
    if (s.sources[i].second && s.sources[i].second()) return true;
  return false;
}

}  // namespace

Source::Source(std::function<bool()> pending) {
  State& s = S();
  id_ = s.nextSource++;
  s.sources.emplace_back(id_, std::move(pending));
}

Source::~Source() {
  State& s = S();
  std::erase_if(s.sources, [this](const auto& entry) { return entry.first == id_; });
}

Poller SetPoller(Poller poller) {
  State& s = S();
  std::lock_guard lock(s.mutex);  // a wake in progress finishes first
  std::swap(s.poller, poller);
  return poller;
}

void Notify() {
  State& s = S();
  {
    std::lock_guard lock(s.mutex);
    ++s.arrivals;
    if (s.polling && s.poller.wake) s.poller.wake();
  }
  s.arrived.notify_all();
}

void WaitForArrival(double seconds) {
  State& s = S();
  if (!(seconds > 0)) return;
  using Clock = std::chrono::steady_clock;
  const auto deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (AnyPending(s)) {
    const auto now = Clock::now();
    if (now >= deadline) return;
    const auto left = deadline - now;
    std::unique_lock lock(s.mutex);
    const uint64_t seen = s.arrivals;
    if (s.poller.busy && s.poller.poll && s.poller.busy()) {
      s.polling = true;
      lock.unlock();
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      s.poller.poll(static_cast<int>(std::max<int64_t>(1, ms)));
      lock.lock();
      s.polling = false;
    } else {
      s.arrived.wait_until(lock, deadline, [&] { return s.arrivals != seen; });
    }
  }
}

}  // namespace engine::IoWait
