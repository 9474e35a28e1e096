#pragma once
// The scripts' way to the managers: each getter looks the manager up by its
// registry name (null when none is registered).
#include "engine/component.h"

namespace framework {

struct Managers {
  static engine::MonoBehaviour* GetPanelManager();
  static engine::MonoBehaviour* GetResManager();
  static engine::MonoBehaviour* GetNetManager();
  static engine::MonoBehaviour* GetSoundManager();
  static engine::MonoBehaviour* GetTAManager();
  static engine::MonoBehaviour* GetBossAnimateManager();
  static engine::MonoBehaviour* GetWebReqManager();
  static engine::MonoBehaviour* GetWebSocketManager();
};

}  // namespace framework
