// The one description of PubnubChatConnection.
#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "shell/net/pubnub_chat_connection.h"

namespace shell {

// Scripts configure it, subscribe and hand it the function that receives
// the messages; the service keys stay native.
void RegisterPubnubChatConnection() {
  using P = PubnubChatConnection;
  engine::RegisterComponent<P, engine::Behaviour>()
      .ScriptMethod("SetConfig", &P::SetConfig)
      .ScriptMethod("SubscribeToChannel", &P::SubscribeToChannel)
      .ScriptMethod("UnsubscribeFromChannel", &P::UnsubscribeFromChannel)
      .ScriptValue(
          "subscribeCallback", [](P& p) -> const lua::Function& { return p.subscribeCallback; },
          [](P& p, lua::Function fn) { p.subscribeCallback = std::move(fn); });
}

}  // namespace shell
