#pragma once
// Panels, the single layer and stacked popups, opened from asset bundles.
#include "framework/manager_base.h"

namespace shell {

class PanelManager : public framework::Manager {
  APPCRADLE_OBJECT(PanelManager, framework::Manager)
};

}  // namespace shell
