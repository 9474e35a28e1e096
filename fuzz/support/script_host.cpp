/*
 * Builds one player and one Lua state, registers the shell's components, binds the engine view,
 * framework and shell in that order, and hands every caller the same pair.
 */
#include "support/script_host.h"

#include <memory>

#include "engine/clock.h"
#include "engine/player.h"
#include "engine/ui/ui_frame_services.h"
#include "framework/framework_lua.h"
#include "lua/engine_view/engine_view.h"
#include "lua/state.h"
#include "shell/bindings.h"
#include "shell/install.h"

namespace fuzz {

ScriptHost& Scripts() {
  static ScriptHost host = [] {
    // Neither object is ever deleted, so no destructor order matters at exit.
    auto* player = new engine::Player(std::make_unique<engine::ManualClock>(), engine::UiFrameServices());
    auto* state = new lua::State();
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(*state);
    framework::BindFramework(*state);
    shell::BindShell(*state);
    return ScriptHost{player, state};
  }();
  return host;
}

}  // namespace fuzz
