#pragma once
// The server's side of the prize mini-games: the API actions whose outcome
// the server decides, answered as JSON.
//
//   "spin"    {"status":"ok","action":"spin","symbols":[2,0,4]}
//             the symbol (0-based) each reel stops on; form fields "reels"
//             (1 to 10, default 3) and "symbols" per reel (2 to 64, default 5)
//   "wheel"   {"status":"ok","action":"wheel","segment":7,"position":3}
//             a segment of the twelve-segment prize wheel (1 to 12) and a
//             fine position inside it (1 to 10)
//   "strike"  {"status":"ok","action":"strike","score":4711}
//             a high-striker score, 0 to 9999
//
// The answers repeat under the same seed: the n-th answer of an action
// follows from the seed, the action and n alone, whatever else is asked in
// between. Safe to call from several server threads.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/random.h"

namespace devtools {

struct GameAnswer {
  int status = 200;
  std::string body;  // JSON, or a one-line reason when the status is 400
};

class GameActions {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  explicit GameActions(uint64_t seed) : seed_(seed) {}

  static bool Handles(std::string_view action);
  // Nullopt for an action that is not a game's.
  std::optional<GameAnswer> Answer(std::string_view action, const Pairs& form);

 private:
  // The source of the action's next answer.
  engine::RandomSource NextSource(std::string_view action);

  uint64_t seed_;
  std::mutex mutex_;
  std::map<std::string, uint64_t, std::less<>> answered_;  // answers given, by action
};

}  // namespace devtools
