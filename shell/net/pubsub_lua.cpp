// Script face of the chat cipher helpers, the static PubnubUtil (the
// PubnubChatConnection component's class is made from its description).
// The service keys stay native.
#include <optional>
#include <string>

#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/net/pubnub_util.h"

namespace shell {
namespace {

void BindPubnubUtil(lua::State& state) {
  // nil arrives as an empty text, so it fails with the operation's own error.
  lua::StaticClass(state, "PubnubUtil")
      .Function("Encrypt", [](std::optional<std::string> text) { return PubnubUtil::Encrypt(text.value_or("")); })
      .Function("Decrypt", [](std::optional<std::string> text) { return PubnubUtil::Decrypt(text.value_or("")); })
      .StaticProperty("CHAT_ENCRYPTION_KEY", &PubnubUtil::CHAT_ENCRYPTION_KEY, &PubnubUtil::SetCHAT_ENCRYPTION_KEY);
}

}  // namespace

void BindPubsub(lua::State& state) { BindPubnubUtil(state); }

}  // namespace shell
