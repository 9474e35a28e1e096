#pragma once
// Ends a run whose start-up failed instead of letting it idle: the start-up
// scene did not load, or a routine of the managers' host object
// ("GameManager": the content check and update) failed before the scripts
// were started. The first failure is kept as one line and the Player is
// asked to quit; the application then exits with a start-up error.
//
// Script errors are not start-up failures: they are logged and the run goes
// on (see --fail-on-script-error).
#include <memory>
#include <string>

namespace engine {
class Player;
}

namespace app {

class StartupWatch {
 public:
  // Call right after the start-up scene's load was asked for, before the
  // first frame. One watch at a time: it takes the routine failure listener.
  StartupWatch(engine::Player& player, std::string scene);
  ~StartupWatch();
  StartupWatch(const StartupWatch&) = delete;
  StartupWatch& operator=(const StartupWatch&) = delete;

  bool failed() const;
  // The line for the user, without the "appcradle: " prefix ("" before a failure).
  const std::string& failure() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace app
