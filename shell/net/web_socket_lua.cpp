// Script face of the channel client, reached with
// Managers.GetWebSocketManager(): the login result, one channel at a time,
// and the message callback.
#include <optional>
#include <utility>

#include "framework/manager_base.h"
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/net/web_socket_manager.h"

namespace shell {

void BindWebSocket(lua::State& state) {
  using M = WebSocketManager;
  lua::Class<M>(state, "WebSocketManager")
      .Base<framework::Manager>()
      .Method("loginReceived",
              [](M& m, std::optional<lua::Table> loginResult) {
                m.loginReceived(loginResult ? std::move(*loginResult) : lua::Table());
              })
      .Method("subscribeChannel", &M::subscribeChannel)
      .Method("unsubscribeChannel", &M::unsubscribeChannel)
      .Property(
          "subscribeCallback", [](M& m) { return m.subscribeCallback.Clone(); },
          [](M& m, lua::Function callback) { m.subscribeCallback = std::move(callback); });
}

}  // namespace shell
