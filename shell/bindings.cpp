#include "shell/bindings.h"

namespace shell {

void BindShell(lua::State& state) {
  BindBoot(state);
  BindNetIdentity(state);
  BindDevelopPanel(state);
  BindLocalization(state);
  BindServices(state);
  BindPubsub(state);
  BindWebSocket(state);
  BindScriptBound(state);
  BindCircularScrollView(state);
}

}  // namespace shell
