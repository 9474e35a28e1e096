#pragma once
// --script FILE: an automation script run beside the game's scripts, in the
// game's Lua state. It starts in the Update phase of the first frame after
// the game's start-up finished (the scripts were started and
// "Game.OnInitOK" ran) and is resumed once per frame from then on. When
// it returns the run is asked to end; an error (an assert failure among
// them) also ends it, kept as one line "script FILE:LINE: message".
#include <memory>
#include <string>

namespace engine {
class Player;
}
namespace lua {
class AutomationScript;
}

namespace app {

class ScriptDriver {
 public:
  ScriptDriver(engine::Player& player, std::string path);
  ~ScriptDriver();
  ScriptDriver(const ScriptDriver&) = delete;
  ScriptDriver& operator=(const ScriptDriver&) = delete;

  bool finished() const { return finished_; }
  // The line for the user, without the "appcradle: " prefix: the script's
  // error, or that the run ended before the script did ("" when it returned).
  std::string failure() const;

 private:
  void Frame();
  engine::Player& player_;
  std::string path_;
  uint64_t pump_ = 0;
  std::unique_ptr<lua::AutomationScript> script_;
  bool finished_ = false;
  std::string failure_;
};

}  // namespace app
