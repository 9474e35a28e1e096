#include "shell/bindings.h"

#include "lua/engine_view/described_lua.h"

namespace shell {

void BindShell(lua::State& state) {
  lua::BindComponentClasses(state);  // the shell's component types, made from their descriptions
  BindBoot(state);
  BindNetIdentity(state);
  BindWebRequestManager(state);
  BindLocalization(state);
  BindServices(state);
  BindPubsub(state);
  BindWebSocket(state);
  BindEffects(state);
  BindContent(state);
  BindPanelManager(state);
  BindBossAnimation(state);
}

}  // namespace shell
