// Script face of the platform services: the static GooglePlayManager and
// the analytics manager the scripts reach with Managers.GetTAManager().
// The push token stays native: the scripts never need it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/manager_base.h"
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/services/google_play_manager.h"
#include "shell/services/thinking_analytics_manager.h"

namespace shell {
namespace {

void BindGooglePlayManager(lua::State& state) {
  using G = GooglePlayManager;
  lua::StaticClass(state, "GooglePlayManager")
      .Function("Login", &G::Login)
      .Function("Init", &G::Init)
      .Function("Logout", &G::Logout)
      .Function("Authenticated", &G::Authenticated)
      .Function("Authenticating",
                [](std::optional<lua::Function> cb) {
                  if (!cb || !cb->valid()) return G::Authenticating();
                  // Kept by the sign-in until the platform answers.
                  auto held = std::make_shared<lua::Function>(std::move(*cb));
                  G::Authenticating([held](bool success, const std::string& uname) { held->Call(success, uname); });
                })
      .Function("ShowLeaderboard", [](std::optional<std::string> lbid) { G::ShowLeaderboard(lbid.value_or("")); })
      .Function("ShowAchievements", &G::ShowAchievements)
      .Function("PlayerId", &G::PlayerId);
}

void BindThinkingAnalyticsManager(lua::State& state) {
  using T = ThinkingAnalyticsManager;
  // The settings decide the ids; scripts read them.
  lua::Class<T>(state, "ThinkingAnalyticsManager")
      .Base<framework::Manager>()
      .Property("APP_ID", [](T& m) { return m.APP_ID; })
      .Property("SERVER_URL", [](T& m) { return m.SERVER_URL; })
      .Property("taObj", [](T& m) { return m.taObj.Get(); })
      .Method("TA_DeviceActivate", &T::TA_DeviceActivate)
      .Method("TA_Login", &T::TA_Login)
      .Method("TA_Logout", &T::TA_Logout);
}

}  // namespace

void BindServices(lua::State& state) {
  BindGooglePlayManager(state);
  BindThinkingAnalyticsManager(state);
}

}  // namespace shell
