#pragma once
// A Lua file run as a coroutine of a state, resumed once per frame by its
// owner: the script's Automation actions and waits yield, so it reads as a
// player's session from top to bottom. It shares the state's globals with
// the game's scripts.
#include <memory>
#include <string>

#include "lua/value.h"

namespace lua {

class State;

class AutomationScript {
 public:
  enum class Status { Running, Finished, Failed };

  // Loads the file (a path of the file system). A file that cannot be
  // read or compiled fails at once.
  AutomationScript(State& state, std::string path);
  ~AutomationScript();
  AutomationScript(const AutomationScript&) = delete;
  AutomationScript& operator=(const AutomationScript&) = delete;

  // Runs the script until it yields or ends. Does nothing once it has.
  Status Resume();
  Status status() const { return status_; }
  // "FILE:LINE: message" of the error that ended it ("" otherwise).
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return path_; }
  // Scripts loaded and not yet ended, in this process: a game may leave the
  // end of the run to the script driving it.
  static int RunningCount();

 private:
  void Fail(lua_State* co, std::string message);
  void Ended();
  std::shared_ptr<detail::Core> core_;
  Reference thread_;
  std::string path_;
  Status status_ = Status::Running;
  std::string failure_;
  bool counted_ = false;
};

}  // namespace lua
