#include "tools/devserver/game_actions.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace devtools {
namespace {

constexpr int kWheelSegments = 12;
constexpr int kFinePositions = 10;
constexpr int kMaxScore = 9999;

// A form field as a whole number in [min, max]; `fallback` when absent.
std::optional<int> WholeNumber(const GameActions::Pairs& form, std::string_view name, int fallback, int min, int max,
                               std::string* why) {
  for (const auto& [n, v] : form) {
    if (n != name) continue;
    int value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
    if (ec != std::errc() || end != v.data() + v.size() || value < min || value > max) {
      *why = "\"" + std::string(name) + "\" must be a whole number from " + std::to_string(min) + " to " +
             std::to_string(max) + ", not '" + v + "'";
      return std::nullopt;
    }
    return value;
  }
  return fallback;
}

// One seed per (server seed, action, answer number): FNV-1a over the three.
uint64_t SeedFor(uint64_t seed, std::string_view action, uint64_t n) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(seed >> (8 * i)));
  for (unsigned char c : action) mix(c);
  for (int i = 0; i < 8; ++i) mix(static_cast<unsigned char>(n >> (8 * i)));
  return h;
}

GameAnswer Refused(std::string_view action, const std::string& why) {
  return {400, std::string(action) + ": " + why + "\n"};
}

}  // namespace

bool GameActions::Handles(std::string_view action) {
  return action == "spin" || action == "wheel" || action == "strike";
}

engine::RandomSource GameActions::NextSource(std::string_view action) {
  std::lock_guard lock(mutex_);
  auto it = answered_.find(action);
  if (it == answered_.end()) it = answered_.emplace(std::string(action), 0).first;
  return engine::RandomSource(SeedFor(seed_, action, it->second++));
}

std::optional<GameAnswer> GameActions::Answer(std::string_view action, const Pairs& form) {
  if (!Handles(action)) return std::nullopt;
  nlohmann::ordered_json j;
  j["status"] = "ok";
  j["action"] = action;
  std::string why;
  if (action == "spin") {
    auto reels = WholeNumber(form, "reels", 3, 1, 10, &why);
    if (!reels) return Refused(action, why);
    auto symbols = WholeNumber(form, "symbols", 5, 2, 64, &why);
    if (!symbols) return Refused(action, why);
    engine::RandomSource random = NextSource(action);
    j["symbols"] = nlohmann::ordered_json::array();
    for (int i = 0; i < *reels; ++i) j["symbols"].push_back(random.Range(int64_t{0}, int64_t{*symbols}));
  } else if (action == "wheel") {
    engine::RandomSource random = NextSource(action);
    j["segment"] = random.Range(int64_t{1}, int64_t{kWheelSegments + 1});
    j["position"] = random.Range(int64_t{1}, int64_t{kFinePositions + 1});
  } else {
    engine::RandomSource random = NextSource(action);
    j["score"] = random.Range(int64_t{0}, int64_t{kMaxScore + 1});
  }
  return GameAnswer{200, j.dump()};
}

}  // namespace devtools
