#pragma once
// Frame time as the running Player sees it; read once per frame.
#include <cstdint>

namespace engine {

struct TimeState {
  double time = 0;          // scaled seconds since the first frame
  double unscaledTime = 0;  // unscaled seconds since the first frame
  double realTimeSinceStart = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  double fixedTime = 0;
  float timeScale = 1;
  float maximumDeltaTime = 1.f / 3.f;
  int64_t frameCount = 0;
  bool inFixedStep = false;
};

namespace Time {
float time();
float unscaledTime();
double timeAsDouble();
float deltaTime();  // fixedDeltaTime inside FixedUpdate
float unscaledDeltaTime();
float fixedDeltaTime();
void SetFixedDeltaTime(float seconds);
float fixedTime();
float timeScale();
void SetTimeScale(float scale);
// Seconds since the Player started, read from the engine's clock now (not
// at frame start). Under the frame clock of --fast runs it moves on with the
// frames, as every other engine time does.
float realTimeSinceStart();
double realTimeSinceStartAsDouble();
// Real seconds since the Player started, for time-outs against the outside
// world (stalled downloads): real time under the frame clock too, the manual
// clock's time in tests.
double realSecondsSinceStartup();
int64_t frameCount();
// Milliseconds since 1970 UTC, through the engine's clock.
int64_t UtcMillis();
}  // namespace Time

}  // namespace engine
