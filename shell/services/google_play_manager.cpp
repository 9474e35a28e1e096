/*
 * Wraps the Play Games sign-in and screens in static calls that keep no state here; whether a user
 * is signed in is asked of the platform at each call. A sign-in runs from Login or Authenticating
 * to OnSignInResult, which reports the account to the API server before it calls back. The screens
 * and PlayerId pass SignedInOrSay first, so while signed out they log one line and do no more.
 */
#include "shell/services/google_play_manager.h"

#include <utility>

#include "engine/log.h"
#include "sdk/play_games.h"
#include "shell/common/util.h"
#include "shell/net/web_request/web_request_manager.h"
#include "shell/services/service_actions.h"

namespace shell {
namespace {

using sdk::PlayGamesPlatform;

void OnSignInResult(bool success, const GooglePlayManager::GPDelegate& cb) {
  if (success) {
    const std::string id = PlayGamesPlatform::localUserId();
    engine::Log::Info("Authentication success : " + id + "," + PlayGamesPlatform::localUserName());
    SendServiceAction("logged_into_game_kit",
                      "game_kit_hash=" + WebRequestManager::StringEscapeURL(GooglePlayManager::AccountHash(id)));
  } else {
    engine::Log::Error("Authentication failed");
  }
  // Runs even when the service action could not be sent, as its result is ignored. Login passes no
  // callback, hence the test.
  if (cb) cb(success, GooglePlayManager::AccountHash(PlayGamesPlatform::localUserId()));
}

bool SignedInOrSay() {
  if (PlayGamesPlatform::authenticated()) return true;
  engine::Log::Info("not login");
  return false;
}

}  // namespace

void GooglePlayManager::Login() {
  PlayGamesPlatform::Activate();
  if (!Authenticated()) Authenticating();
}

void GooglePlayManager::Init() { PlayGamesPlatform::Activate(); }

bool GooglePlayManager::Authenticated() { return PlayGamesPlatform::authenticated(); }

void GooglePlayManager::Authenticating(GPDelegate cb) {
  // The callback moves into the lambda because the answer arrives after this call has returned.
  PlayGamesPlatform::Authenticate([cb = std::move(cb)](bool success) { OnSignInResult(success, cb); });
}

void GooglePlayManager::ShowLeaderboard(std::string_view lbid) {
  if (!SignedInOrSay()) return;
  if (lbid.empty()) PlayGamesPlatform::ShowLeaderboardUI();
  else PlayGamesPlatform::ShowLeaderboardUI(lbid);
}

void GooglePlayManager::ShowAchievements() {
  if (SignedInOrSay()) PlayGamesPlatform::ShowAchievementsUI();
}

std::optional<std::string> GooglePlayManager::PlayerId() {
  if (!SignedInOrSay()) return std::nullopt;
  return AccountHash(PlayGamesPlatform::localUserId());
}

std::string GooglePlayManager::AccountHash(std::string_view playerId) { return Util::userIdHash(playerId); }

}  // namespace shell
