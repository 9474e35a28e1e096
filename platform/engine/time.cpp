/*
 * Answers time queries from the current Player's TimeState, looked up again on every call, so
 * nothing is cached here. Without a Player the getters give the defaults of a fresh TimeState,
 * such as a time scale of 1 and a time of 0, and the setters do nothing.
 */
#include "engine/time.h"

#include <chrono>

#include "engine/player.h"

namespace engine::Time {
namespace {
const TimeState& State() {
  static const TimeState none;
  auto* p = Player::CurrentOrNull();
  return p ? p->time() : none;
}
}  // namespace

float time() { return static_cast<float>(State().time); }
double timeAsDouble() { return State().time; }
float unscaledTime() { return static_cast<float>(State().unscaledTime); }
float deltaTime() { return State().inFixedStep ? State().fixedDeltaTime : State().deltaTime; }
float unscaledDeltaTime() { return State().unscaledDeltaTime; }
float fixedDeltaTime() { return State().fixedDeltaTime; }
float fixedTime() { return static_cast<float>(State().fixedTime); }
float timeScale() { return State().timeScale; }
int64_t frameCount() { return State().frameCount; }

// Zero, negative and NaN steps are ignored, since NaN > 0 is false.
void SetFixedDeltaTime(float seconds) {
  if (auto* p = Player::CurrentOrNull(); p && seconds > 0) p->mutableTime().fixedDeltaTime = seconds;
}

// Zero is accepted here, unlike for the fixed step; a negative or NaN scale leaves the old one.
void SetTimeScale(float scale) {
  if (auto* p = Player::CurrentOrNull(); p && scale >= 0) p->mutableTime().timeScale = scale;
}

float realTimeSinceStart() { return static_cast<float>(realTimeSinceStartAsDouble()); }

double realTimeSinceStartAsDouble() {
  auto* p = Player::CurrentOrNull();
  return p ? p->RealTimeSinceStart() : 0.0;
}

double realSecondsSinceStartup() {
  auto* p = Player::CurrentOrNull();
  return p ? p->RealSecondsSinceStartup() : 0.0;
}

int64_t UtcMillis() {
  if (auto* p = Player::CurrentOrNull()) return p->clock().UtcMillis();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace engine::Time
