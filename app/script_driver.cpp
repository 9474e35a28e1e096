/*
 * Runs one automation script in step with the player's frames. A pump calls Frame in each Update
 * phase; it waits until the game has started and a Lua state exists, creates the script, and
 * resumes it once per call. When the script returns or fails, the driver marks itself finished and
 * asks the player to quit.
 */
#include "app/script_driver.h"

#include "engine/log.h"
#include "engine/player.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "lua/engine_view/automation_script.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"

namespace app {

ScriptDriver::ScriptDriver(engine::Player& player, std::string path) : player_(player), path_(std::move(path)) {
  pump_ = player_.AddPump(engine::FramePhase::Update, [this] { Frame(); });
}

// The pump's callback holds this object's address, so it must go before the object does.
ScriptDriver::~ScriptDriver() { player_.RemovePump(pump_); }

std::string ScriptDriver::failure() const {
  if (!failure_.empty()) return failure_;
  if (!finished_) return "script " + path_ + ": the run ended before the script finished";
  return "";
}

void ScriptDriver::Frame() {
  if (finished_) return;
  if (!script_) {
    if (!shell::GameManager::initialize) return;
    auto* manager = framework::Facade::Instance().GetManager<framework::LuaManager>(shell::ManagerName::Lua);
    lua::State* state = manager ? manager->state() : nullptr;
    if (!state) return;
    script_ = std::make_unique<lua::AutomationScript>(*state, path_);
  }
  // A newly created script gets its first resume in the same frame.
  switch (script_->Resume()) {
    case lua::AutomationScript::Status::Running: return;
    case lua::AutomationScript::Status::Finished: break;
    case lua::AutomationScript::Status::Failed:
      // The message is the script's own: escaped and cut, so that it stays one line.
      failure_ = "script " + engine::Log::Value(script_->failure());
      break;
  }
  finished_ = true;
  player_.RequestQuit();
}

}  // namespace app
