#pragma once
// Wheels that stop on a prize the server chose: RouletteBridge spins to any
// orientation; CasinoRouletteBridge to one of twelve segments (counted
// clockwise: the angle is negated); PrizeWheelBridge to a segment and one
// of ten fine positions inside it (counted the other way). Each hands the
// motion to its PrizeScroller, made when the bridge starts with copies of
// the settings of that moment.
#include <memory>
#include <optional>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "lua/value.h"
#include "shell/minigames/prize_scroller.h"

namespace shell {

class RouletteBridge : public engine::Behaviour {
  APPCRADLE_OBJECT(RouletteBridge, engine::Behaviour)

 public:
  engine::Ref<engine::Transform> scroller;
  int spinDuration = 5;
  int spinRound = 5;
  lua::Function RotateEnd;  // read once, when the bridge starts
  std::shared_ptr<PrizeScroller> prizeScroller;

  void Start() override;
  // Spins the spinner to exactly these Euler angles.
  void Play(engine::Vector3 eulerAngles);

 protected:
  // False (and a warning) before the bridge has started.
  bool CanSpin(const char* what) const;
  void SetSpinnerZ(float z);
};

class CasinoRouletteBridge : public RouletteBridge {
  APPCRADLE_OBJECT(CasinoRouletteBridge, RouletteBridge)

 public:
  // Segment p is centred at 30p - 15 degrees.
  static double SegmentAngle(int segment);
  void Init(int segment);
  void Play(int segment);
};

class PrizeWheelBridge : public RouletteBridge {
  APPCRADLE_OBJECT(PrizeWheelBridge, RouletteBridge)

 public:
  // Offsets of the ten fine positions from a segment's start (degrees).
  float scales[10] = {1.5f, 4.5f, 7.5f, 10.5f, 13.5f, 16.5f, 19.5f, 22.5f, 25.5f, 28.5f};

  // 30a + 3b - 46.5; nullopt (and one log line) when the fine position is
  // outside 1 to 10.
  std::optional<double> PositionAngle(int segment, int fine) const;
  void Init(int segment, int fine);
  void Play(int segment, int fine);
};

void RegisterRouletteBridges();

}  // namespace shell
