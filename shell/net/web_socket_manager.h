#pragma once
// The WebSocket channel client: subscription, login frame, heartbeat.
#include "framework/manager_base.h"

namespace shell {

class WebSocketManager : public framework::Manager {
  APPCRADLE_OBJECT(WebSocketManager, framework::Manager)
};

}  // namespace shell
