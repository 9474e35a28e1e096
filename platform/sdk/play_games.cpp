/*
 * Imitates a sign-in service with one mutex-guarded State. Authenticate picks an outcome at once,
 * from a test or the settings, but applies it in a later posted call, just before the callback.
 * The screen methods go through ShowScreen, which records a request only while a user is signed
 * in. Reset clears the state and raises the generation, which makes waiting answers stale.
 */
#include "sdk/play_games.h"

#include <cstdint>
#include <mutex>
#include <utility>

#include "engine/log.h"
#include "sdk/main_thread.h"
#include "sdk/sdk_settings.h"

namespace sdk {
namespace {

struct State {
  std::mutex mutex;
  std::optional<PlayGamesPlatform::Outcome> testOutcome;
  bool activated = false;
  bool authenticated = false;
  std::string id;
  std::string name;
  std::vector<std::string> screens;
  uint64_t generation = 0;  // bumped by Reset: answers posted before it are stale
};

State& S() {
  static State* state = new State;
  return *state;
}

PlayGamesPlatform::Outcome CurrentOutcome() {
  {
    std::lock_guard lock(S().mutex);
    if (S().testOutcome) return *S().testOutcome;
  }
  return PlayGamesPlatform::OutcomeFromSettings();
}

void ShowScreen(std::string record, const std::string& what) {
  bool shown;
  {
    std::lock_guard lock(S().mutex);
    // The sign-in check and the record share one lock, so a sign-out can't slip in between;
    // logging waits until the lock is released.
    shown = S().authenticated;
    if (shown) S().screens.push_back(std::move(record));
  }
  if (shown) engine::Log::Info("Play Games: showing " + what);
  else engine::Log::Warning("Play Games: no signed-in user, " + what + " not shown");
}

}  // namespace

PlayGamesPlatform::Outcome PlayGamesPlatform::OutcomeFromSettings() {
  Outcome outcome;
  outcome.signInSucceeds = settings::Word("sdk.play_games_sign_in", {"success", "failure"}) == "success";
  outcome.playerId = settings::String("sdk.play_games_player_id", outcome.playerId);
  outcome.userName = settings::String("sdk.play_games_user_name", outcome.userName);
  return outcome;
}

void PlayGamesPlatform::SetOutcomeForTests(std::optional<Outcome> outcome) {
  std::lock_guard lock(S().mutex);
  S().testOutcome = std::move(outcome);
}

void PlayGamesPlatform::Activate() {
  std::lock_guard lock(S().mutex);
  S().activated = true;
}

bool PlayGamesPlatform::activated() {
  std::lock_guard lock(S().mutex);
  return S().activated;
}

bool PlayGamesPlatform::authenticated() {
  std::lock_guard lock(S().mutex);
  return S().authenticated;
}

std::string PlayGamesPlatform::localUserId() {
  std::lock_guard lock(S().mutex);
  return S().id;
}

std::string PlayGamesPlatform::localUserName() {
  std::lock_guard lock(S().mutex);
  return S().name;
}

void PlayGamesPlatform::Authenticate(std::function<void(bool success)> callback) {
  uint64_t generation;
  bool already;
  {
    std::lock_guard lock(S().mutex);
    generation = S().generation;
    already = S().authenticated;
  }
  // A signed-in user stays signed in; otherwise the outcome of this moment
  // decides.
  std::optional<Outcome> outcome;
  if (!already) outcome = CurrentOutcome();
  PostToMainThread([generation, outcome = std::move(outcome), callback = std::move(callback)] {
    bool success = true;
    {
      std::lock_guard lock(S().mutex);
      // After a Reset the state is left alone and the callback never runs.
      if (S().generation != generation) return;
      if (outcome) {
        success = outcome->signInSucceeds;
        // A failed sign-in also clears id and name, so no user details stay behind while
        // authenticated is false.
        S().authenticated = success;
        S().id = success ? outcome->playerId : std::string();
        S().name = success ? outcome->userName : std::string();
      } else {
        // Reached when a user was already signed in at the call. The flag is read again because a
        // SignOut may have come in the meantime; the callback then gets false.
        success = S().authenticated;
      }
    }
    // Called after the lock is released, so the callback may use authenticated() or localUserId(),
    // which lock the same mutex.
    if (callback) callback(success);
  });
}

void PlayGamesPlatform::SignOut() {
  std::lock_guard lock(S().mutex);
  S().authenticated = false;
  S().id.clear();
  S().name.clear();
}

void PlayGamesPlatform::ShowLeaderboardUI() { ShowScreen("leaderboards", "all leaderboards"); }

void PlayGamesPlatform::ShowLeaderboardUI(std::string_view leaderboardId) {
  ShowScreen("leaderboard:" + std::string(leaderboardId), "leaderboard " + std::string(leaderboardId));
}

void PlayGamesPlatform::ShowAchievementsUI() { ShowScreen("achievements", "achievements"); }

std::vector<std::string> PlayGamesPlatform::shownScreens() {
  std::lock_guard lock(S().mutex);
  // The copy is made under the lock. SignOut keeps the list; Reset empties it.
  return S().screens;
}

void PlayGamesPlatform::Reset() {
  std::lock_guard lock(S().mutex);
  S().testOutcome.reset();
  S().activated = false;
  S().authenticated = false;
  S().id.clear();
  S().name.clear();
  S().screens.clear();
  // Raised under the same lock as the clearing, so a posted answer either finishes its update
  // before it or sees the new number and can't sign a user back in.
  ++S().generation;
}

}  // namespace sdk
