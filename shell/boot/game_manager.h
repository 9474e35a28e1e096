#pragma once
// The last manager created: keeps the managers' scene object across scene
// loads, brings the content up to date and starts the scripts.
#include "framework/manager_base.h"

namespace shell {

class GameManager : public framework::Manager {
  APPCRADLE_OBJECT(GameManager, framework::Manager)
 public:
  static inline bool initialize = false;

  void Awake() override;
  void OnDestroy() override;

  // Content ready: initialise the resource manager and start the scripts.
  void OnResourceInited();
  // Starts the Lua state and the entry scripts, then tells them start-up is done.
  void OnInitialize();
};

}  // namespace shell
