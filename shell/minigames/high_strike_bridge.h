#pragma once
// The high striker's display: a column of bars lit from the bottom to a
// height the score's threshold picks, and eight digits that roll before
// they settle on the score, one after another; animEnd is called half a
// second after the last one settled. A skip shows the end at once.
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "engine/ui/animation/animation_curve.h"
#include "lua/value.h"
#include "shell/minigames/hammer_animation_config.h"

namespace shell {

class HighStrikeBridge : public engine::Behaviour {
  APPCRADLE_OBJECT(HighStrikeBridge, engine::Behaviour)

 public:
  static constexpr int kDigits = 8;
  static constexpr float kMeterSeconds = 2;
  static constexpr float kRollSeconds = 1;
  static constexpr float kDigitStepSeconds = 0.125f;
  static constexpr float kEndDelaySeconds = 0.5f;

  int startIndex = 5;
  lua::Function animEnd;
  engine::Ref<engine::Transform> bars;         // the last child is the bottom bar
  engine::Ref<engine::Transform> scoresTrans;  // digit labels, left to right
  std::vector<engine::Keyframe> curve;         // the meter's easing (linear when empty)
  std::shared_ptr<HammerAnimationConfig> config;
  std::string scores;

  // Bars lit for a score: startIndex plus the thresholds it reaches (a
  // score equal to one counts as above it). Logs "stop index = " + count.
  int BarCount(int score) const;
  // The digit in slot j (0 to 7) of the score shown right-aligned in eight
  // slots with leading zeros ("0" for slots the text does not reach).
  std::string Digit(int slot) const;

  void Play(int targetScores, bool isSkip);

 private:
  void LightBars(int count);
  void ShowDigit(int slot, const std::string& digit);
  void ShowRandomDigit(int slot);
  void Settle();
  engine::Routine EndAfterDelay();

  engine::WaitSeconds endDelay_{kEndDelaySeconds};
};

void RegisterHighStriker();

}  // namespace shell
