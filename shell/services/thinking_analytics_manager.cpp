/*
 * Validates the two analytics settings, then brings the SDK up and sends the session's events
 * through its static calls. Start works in a fixed order: settings, carrier object with the SDK
 * component, SDK start, channel, auto-tracking, activation event. A setting that fails ends Start
 * before the carrier is created, so taObj is not set. Later, TA_Login starts the timer that the
 * "logout" event of TA_Logout reports.
 */
#include "shell/services/thinking_analytics_manager.h"

#include <cctype>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "sdk/thinking_analytics.h"

namespace shell {
namespace {

using sdk::ThinkingAnalyticsAPI;

// Upper-case hex digits fail, so an id with a single "A" is refused.
bool IsAppId(std::string_view id) {
  if (id.size() != 32) return false;
  // The cast matters: isdigit is undefined for negative values, which a plain char can hold.
  for (char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'a' && c <= 'f')) return false;
  return true;
}

bool IsHttpsAddress(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  return url.substr(0, kScheme.size()) == kScheme && url.size() > kScheme.size() && url[kScheme.size()] != '/';
}

}  // namespace

void ThinkingAnalyticsManager::Start() {
  const engine::Settings& settings = engine::Platform::settings();
  try {
    APP_ID = settings.RequireString("analytics.APP_ID");
    SERVER_URL = settings.RequireString("analytics.SERVER_URL");
    if (!IsAppId(APP_ID))
      throw engine::SettingsError("setting analytics.APP_ID must be 32 lower-case hexadecimal digits");
    if (!IsHttpsAddress(SERVER_URL))
      throw engine::SettingsError("setting analytics.SERVER_URL must be an https:// address");
  } catch (const engine::SettingsError& e) {
    const std::string& origin = settings.origin();
    engine::Log::Error((origin.empty() ? std::string() : origin + ": ") + e.what() + "; analytics is off");
    return;
  }

  engine::SceneObject* carrier = engine::SceneObject::Create("ThinkingAnalytics");
  carrier->AddComponent<ThinkingAnalyticsAPI>();
  taObj = carrier;

  ThinkingAnalyticsAPI::StartThinkingAnalytics(
      {APP_ID, SERVER_URL, sdk::AnalyticsMode::Normal, sdk::AnalyticsTimeZone::Local});
  ThinkingAnalyticsAPI::EnableLog(false);
  // Set before auto-tracking and the activation event, so that their events carry the channel.
  ThinkingAnalyticsAPI::SetSuperProperties({{"channel", std::string(kChannel)}}, APP_ID);
  ThinkingAnalyticsAPI::EnableAutoTrack(sdk::AutoTrack::All);
  engine::Log::Info("deviceId = " + ThinkingAnalyticsAPI::GetDeviceId());
  TA_DeviceActivate();
}

void ThinkingAnalyticsManager::TA_DeviceActivate() {
  ThinkingAnalyticsAPI::TrackFirst("device_activate", {{"INT_PROPERTY", int64_t{0}}});
}

void ThinkingAnalyticsManager::TA_Login(std::string_view playerId, int64_t level) {
  engine::Log::Info("TA login");
  ThinkingAnalyticsAPI::SetSuperProperties({{"channel", std::string(kChannel)}, {"level_current", level}});
  ThinkingAnalyticsAPI::TimeEvent("logout");
  ThinkingAnalyticsAPI::Login(playerId);
}

void ThinkingAnalyticsManager::TA_Logout() {
  engine::Log::Info("TA logout");
  ThinkingAnalyticsAPI::Track("logout");
}

}  // namespace shell
