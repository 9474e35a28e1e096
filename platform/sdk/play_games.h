#pragma once
// Stand-in for the game-services SDK: activation as the engine's social
// platform, the local user's sign-in with a callback, the signed-in
// player's id and name, and the leaderboard and achievement screens.
// Headless: a screen is not drawn but recorded and logged. The sign-in
// answer comes from the "sdk" settings (sdk/sdk_settings.h) or from a
// test's outcome, on the main thread in a later frame.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk {

class PlayGamesPlatform {
 public:
  struct Outcome {
    bool signInSucceeds = true;
    std::string playerId = "g00000000000000000001";
    std::string userName = "Player";
  };
  // From sdk.play_games_sign_in, sdk.play_games_player_id and
  // sdk.play_games_user_name.
  static Outcome OutcomeFromSettings();
  // Tests: answer with `outcome` instead of the settings (nullopt: the
  // settings again).
  static void SetOutcomeForTests(std::optional<Outcome> outcome);

  // Makes the service the engine's social platform.
  static void Activate();
  static bool activated();

  // The local user. Until a sign-in succeeds (and after one fails) the id
  // and the name are "".
  static bool authenticated();
  static std::string localUserId();
  static std::string localUserName();

  // Asks the service to sign the local user in; `callback` gets the answer
  // in a later frame (at once true when already signed in, next frame).
  static void Authenticate(std::function<void(bool success)> callback);
  static void SignOut();

  // The screens, shown only to a signed-in user (otherwise a warning is
  // logged and nothing is shown). Recorded as "leaderboards" (all),
  // "leaderboard:<id>" and "achievements".
  static void ShowLeaderboardUI();
  static void ShowLeaderboardUI(std::string_view leaderboardId);
  static void ShowAchievementsUI();
  static std::vector<std::string> shownScreens();

  // Signs out and forgets activation, screens and the test outcome; answers
  // still on their way are dropped.
  static void Reset();
};

}  // namespace sdk
