#pragma once
// Boss animations rendered off-screen into textures shown in the UI.
#include "framework/manager_base.h"

namespace shell {

class BossAnimationRenderManager : public framework::Manager {
  APPCRADLE_OBJECT(BossAnimationRenderManager, framework::Manager)
};

}  // namespace shell
