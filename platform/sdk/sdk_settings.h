#pragma once
// The "sdk" section of the build settings tells the stand-ins how the
// platforms answer. Every key is optional:
//
//   sdk.firebase_status       dependency check result: "available" (default), "disabled",
//                             "invalid", "missing", "permission", "update_required",
//                             "updating" or "other"
//   sdk.firebase_token        the push registration token handed out; "" (default): none arrives
//   sdk.token_delay           seconds of engine time from the first token subscription to the
//                             token's arrival; default 0 (the next frame)
//   sdk.play_games_sign_in    "success" (default) or "failure"
//   sdk.play_games_player_id  the signed-in player's id; default "g00000000000000000001"
//   sdk.play_games_user_name  the signed-in player's name; default "Player"
//
// The settings are read when the stand-in is asked (a dependency check, a
// sign-in), so a test that configures the platform again changes the next
// answer. A value of the wrong kind or an unknown word is one error line
// naming the key, and the default answers instead.
#include <initializer_list>
#include <string>
#include <string_view>

namespace sdk::settings {

std::string String(std::string_view key, std::string_view fallback);
// A number of seconds, not negative.
double Seconds(std::string_view key, double fallback);
// One of `words` (the first is the default when the key is missing or bad).
std::string Word(std::string_view key, std::initializer_list<const char*> words);

}  // namespace sdk::settings
