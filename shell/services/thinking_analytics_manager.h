#pragma once
// Analytics events for the game's scripts.
#include "framework/manager_base.h"

namespace shell {

class ThinkingAnalyticsManager : public framework::Manager {
  APPCRADLE_OBJECT(ThinkingAnalyticsManager, framework::Manager)
};

}  // namespace shell
