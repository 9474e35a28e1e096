#pragma once
// The scripts' way to the managers: each getter looks the manager up by its
// registry name (null when none is registered).
#include "engine/component.h"

namespace framework {

struct Managers {
  static engine::Behaviour* GetPanelManager();
  static engine::Behaviour* GetResManager();
  static engine::Behaviour* GetNetManager();
  static engine::Behaviour* GetSoundManager();
  static engine::Behaviour* GetTAManager();
  static engine::Behaviour* GetBossAnimateManager();
  static engine::Behaviour* GetWebReqManager();
  static engine::Behaviour* GetWebSocketManager();
};

}  // namespace framework
