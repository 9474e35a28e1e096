#include "shell/bindings.h"

namespace shell {

void BindShell(lua::State& state) {
  BindBoot(state);
  BindNetIdentity(state);
  BindWebRequestManager(state);
  BindDevelopPanel(state);
  BindLocalization(state);
  BindLocalizedText(state);
  BindServices(state);
  BindPubsub(state);
  BindWebSocket(state);
  BindEffects(state);
  BindScriptBound(state);
  BindContent(state);
  BindPanelManager(state);
  BindEmojiText(state);
  BindCircularScrollView(state);
}

}  // namespace shell
