#pragma once
// Sign-in to the platform's game services, the report of the signed-in
// account to the API server, and the leaderboard and achievement screens.
// All operations are also the scripts' (GooglePlayManager.X in Lua).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

class GooglePlayManager {
 public:
  // (success, account hash): the hash is Util.userIdHash of the player id.
  using GPDelegate = std::function<void(bool success, const std::string& uname)>;

  // Activates the game services as the social platform and, unless the
  // local user is signed in already, starts a sign-in without a callback.
  static void Login();
  // Activates the game services only.
  static void Init();
  static void Logout() {}
  static bool Authenticated();
  // Signs the local user in. When the platform answers (a later frame): on
  // success logs the account and sends "logged_into_game_kit"; on failure
  // logs "Authentication failed"; then calls `cb` either way.
  static void Authenticating(GPDelegate cb = nullptr);
  // "" shows every leaderboard. Needs a signed-in user ("not login").
  static void ShowLeaderboard(std::string_view lbid);
  static void ShowAchievements();
  // The account hash; nullopt (and "not login") while signed out.
  static std::optional<std::string> PlayerId();

  static std::string AccountHash(std::string_view playerId);
};

}  // namespace shell
