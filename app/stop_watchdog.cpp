/*
 * Watches from its own thread for a stop and makes sure the process ends after it. Watch looks for
 * a signal mark, the time limit or a call to Stopping, asks the player to quit, then nudges a
 * stuck Lua call by signal and finally exits the process. The mutex guards done_ and stopping_;
 * the signal mark is an atomic outside it, because a signal handler must not take a lock.
 */
#include "app/stop_watchdog.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app_runner.h"
#include "engine/log.h"
#include "engine/player.h"
#include "lua/interrupt.h"

namespace app {
namespace {

// Sent to the thread that runs Lua: the hook must be armed there.
constexpr int kInterruptSignal = SIGUSR1;

std::atomic<bool> g_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterruptSignal(int) {
  // The signal can land between a failed call and the reading of its errno, so the value is put
  // back.
  const int saved = errno;
  lua::InterruptRunningCall();
  errno = saved;
}

std::string Seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", s);
  return buf;
}

}  // namespace

void StopWatchdog::NoteSignal() { g_signalled.store(true); }

StopWatchdog::StopWatchdog(engine::Player& player, double seconds, Timing timing)
    : player_(player), seconds_(seconds), timing_(timing), luaThread_(pthread_self()) {
  // The mark is shared by the whole process; one left from earlier would stop this run at once.
  g_signalled = false;
  struct sigaction sa {};
  sa.sa_handler = OnInterruptSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(kInterruptSignal, &sa, &previousInterrupt_);
  // Started last: the handler must be in place before the thread can send the signal, whose
  // default action ends the process.
  thread_ = std::thread([this] { Watch(); });
}

StopWatchdog::~StopWatchdog() {
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  wake_.notify_all();
  // Joined before the old handler returns, so that no interrupt is sent to it.
  thread_.join();
  sigaction(kInterruptSignal, &previousInterrupt_, nullptr);
  g_signalled = false;
}

void StopWatchdog::Stopping() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

void StopWatchdog::Watch() {
  using Clock = std::chrono::steady_clock;
  using Secs = std::chrono::duration<double>;
  const auto start = Clock::now();
  bool stopped = false;
  Clock::time_point stopAt, progressAt;
  uint64_t epoch = 0;
  std::unique_lock lock(mutex_);
  while (!done_) {
    // Signals cannot wake a condition variable: look 20 times a second.
    wake_.wait_for(lock, std::chrono::milliseconds(50));
    if (done_) break;
    const auto now = Clock::now();
    if (!stopped) {
      // A limit of 0 is up at the first look; a negative one never is.
      const bool timeUp = seconds_ >= 0 && Secs(now - start).count() >= seconds_;
      if (!stopping_ && !g_signalled.load() && !timeUp) continue;
      stopped = true;
      stopAt = progressAt = now;
      epoch = lua::CallEpoch();
      player_.RequestQuit();
      continue;
    }
    const bool inScript = lua::CallsRunning() > 0;
    // With the default timing, a stop at 10 s and a call that makes no progress, interrupts go out
    // at about 11, 12, 13 and 14 s and the exit comes at about 15 s.
    if (Secs(now - stopAt).count() >= timing_.grace) {
      engine::Log::Error(inScript ? "A Lua script did not return within " + Seconds(timing_.grace) +
                                        " s of the stop (a loop the JIT compiled cannot be interrupted); exiting"
                                  : "The run did not end within " + Seconds(timing_.grace) + " s of the stop; exiting");
      std::fflush(stderr);
      // Ends the process without destructors or exit handlers, which could wait on the very thread
      // that is stuck.
      std::_Exit(kExitFailed);
    }
    const uint64_t current = lua::CallEpoch();
    // A changed epoch counts as progress and starts the wait for an interrupt afresh, but not the
    // grace period.
    if (current != epoch) {
      epoch = current;
      progressAt = now;
    } else if (inScript && Secs(now - progressAt).count() >= timing_.interruptAfter) {
      pthread_kill(luaThread_, kInterruptSignal);
      progressAt = now;  // again later if it still makes no progress
    }
  }
}

}  // namespace app
