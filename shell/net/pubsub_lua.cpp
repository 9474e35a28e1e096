// Script face of the chat connection and its cipher helpers: the
// PubnubChatConnection component (reached with GetComponent) and the static
// PubnubUtil. The service keys stay native.
#include <optional>
#include <string>

#include "engine/component.h"
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/net/pubnub_chat_connection.h"
#include "shell/net/pubnub_util.h"

namespace shell {
namespace {

void BindPubnubChatConnection(lua::State& state) {
  using P = PubnubChatConnection;
  lua::Class<P>(state, "PubnubChatConnection")
      .Base<engine::Behaviour>()
      .Method("SetConfig", &P::SetConfig)
      .Method("SubscribeToChannel", &P::SubscribeToChannel)
      .Method("UnsubscribeFromChannel", &P::UnsubscribeFromChannel)
      .Property(
          "subscribeCallback", [](P& p) -> const lua::Function& { return p.subscribeCallback; },
          [](P& p, lua::Function fn) { p.subscribeCallback = std::move(fn); });
}

void BindPubnubUtil(lua::State& state) {
  // nil arrives as an empty text, so it fails with the operation's own error.
  lua::StaticClass(state, "PubnubUtil")
      .Function("Encrypt", [](std::optional<std::string> text) { return PubnubUtil::Encrypt(text.value_or("")); })
      .Function("Decrypt", [](std::optional<std::string> text) { return PubnubUtil::Decrypt(text.value_or("")); })
      .StaticProperty("CHAT_ENCRYPTION_KEY", &PubnubUtil::CHAT_ENCRYPTION_KEY, &PubnubUtil::SetCHAT_ENCRYPTION_KEY);
}

}  // namespace

void BindPubsub(lua::State& state) {
  BindPubnubChatConnection(state);
  BindPubnubUtil(state);
}

}  // namespace shell
