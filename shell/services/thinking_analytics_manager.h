#pragma once
// Analytics for the game: starts the analytics SDK when the manager starts
// (with APP_ID and SERVER_URL from the settings section "analytics") and
// records device activation, login and logout for the scripts
// (Managers.GetTAManager()).
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene_object.h"
#include "framework/manager_base.h"

namespace shell {

class ThinkingAnalyticsManager : public framework::Manager {
  APPCRADLE_OBJECT(ThinkingAnalyticsManager, framework::Manager)
 public:
  // analytics.APP_ID: 32 lower-case hexadecimal digits.
  std::string APP_ID;
  // analytics.SERVER_URL: the receiver's https address (recorded, never
  // contacted by the headless SDK).
  std::string SERVER_URL;
  // Carries the SDK's component; null until started.
  engine::Ref<engine::SceneObject> taObj;

  // Reads the settings and sets the SDK up, before the first frame. A
  // missing or malformed setting is one error line and leaves analytics off.
  void Start() override;

  // The first-time event "device_activate" {"INT_PROPERTY": 0}, once per device.
  void TA_DeviceActivate();
  // Super properties "channel" and "level_current", the timer of "logout",
  // and the account.
  void TA_Login(std::string_view playerId, int64_t level);
  // "logout", with the seconds since TA_Login.
  void TA_Logout();

  static constexpr const char* kChannel = "googleplay";
};

}  // namespace shell
