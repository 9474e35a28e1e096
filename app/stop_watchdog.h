#pragma once
// Ends the run within a few seconds of a stop (SIGINT, SIGTERM, the
// --seconds limit, or the frame loop ending) whatever the scripts do.
//
// A thread watches the stop. When it comes, the Player is asked to quit; a
// Lua call that then makes no progress for `interruptAfter` is interrupted
// (a signal to the thread that runs Lua arms lua::InterruptRunningCall), so
// the frame ends and the shell shuts down as usual. When the run has not
// ended `grace` after the stop (a loop the JIT compiled runs no hooks), one
// line is logged and the process exits with kExitFailed.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace engine {
class Player;
}

namespace app {

class StopWatchdog {
 public:
  struct Timing {
    double interruptAfter = 1.0;  // seconds a Lua call may go on after the stop
    double grace = 5.0;           // seconds from the stop to the end of the run
  };

  // `seconds` < 0: no time limit. Call on the thread that runs Lua.
  StopWatchdog(engine::Player& player, double seconds, Timing timing);
  explicit StopWatchdog(engine::Player& player, double seconds) : StopWatchdog(player, seconds, Timing{}) {}
  // The run is over: the thread ends.
  ~StopWatchdog();
  StopWatchdog(const StopWatchdog&) = delete;
  StopWatchdog& operator=(const StopWatchdog&) = delete;

  // The frame loop has ended: the shut-down has the same grace period.
  void Stopping();
  // A stop signal arrived (async-signal-safe; for the SIGINT/SIGTERM handler).
  static void NoteSignal();

 private:
  void Watch();

  engine::Player& player_;
  const double seconds_;
  const Timing timing_;
  const pthread_t luaThread_;
  struct sigaction previousInterrupt_ {};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace app
