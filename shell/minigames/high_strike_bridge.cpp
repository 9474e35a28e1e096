/*
 * Plays one round of a strength machine: a column of bars lights up to a level taken from the
 * score while the digit labels roll and then stop one by one. Play starts the meter and the rolls
 * together; the first label's roll leads to Settle, whose sequence ends in EndAfterDelay and the
 * animEnd callback. The skip path shows the final state at once but ends through the same delay.
 * The tween callbacks check that the component still exists before touching it.
 */
#include "shell/minigames/high_strike_bridge.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/text/text.h"
#include "lua/stack.h"

namespace shell {
namespace {

// An integer tween whose value nobody shows: its updates drive the display.
engine::Tween Ticks(float seconds, engine::Object* target) {
  auto value = std::make_shared<int>(0);
  return engine::TweenValue<int>([value] { return *value; }, [value](int v) { *value = v; }, 9, seconds)
      .SetEase(engine::Ease::Linear)
      .SetTarget(target);
}

}  // namespace

// Adds startIndex to the number of thresholds before the first one above the score, so the list
// must ascend. With 100, 200, 300 a score of 200 stops at 300 and gives startIndex + 2, since an
// equal score counts as reached. Past the last threshold all are counted; with none, startIndex
// remains.
int HighStrikeBridge::BarCount(int score) const {
  const std::vector<int> empty;
  const std::vector<int>& levels = config ? config->levelConfig : empty;
  const auto above = std::find_if(levels.begin(), levels.end(), [score](int level) { return level > score; });
  // Wide arithmetic: a template's startIndex may be anything.
  const long long count = static_cast<long long>(startIndex) + (above - levels.begin());
  const int result = static_cast<int>(std::clamp<long long>(count, INT32_MIN, INT32_MAX));
  engine::Log::Info("stop index = " + std::to_string(result));
  return result;
}

// Right-aligns the score in kDigits slots: for "57" the last slot shows 7, the one before it 5,
// and earlier slots 0. A longer score loses its leading digits.
std::string HighStrikeBridge::Digit(int slot) const {
  const auto length = static_cast<long long>(scores.size());
  const long long at = slot + length - kDigits;
  if (length == 0 || slot < kDigits - length || at < 0 || at >= length) return "0";
  return std::string(1, scores[static_cast<size_t>(at)]);
}

// Lights from the last child backwards and never switches a bar off, so bars stay lit if the
// meter's curve dips.
void HighStrikeBridge::LightBars(int count) {
  engine::Transform* column = bars.Get();
  if (!column) return;
  const int children = column->childCount();
  for (int k = 0; k < count && k < children; ++k) {
    engine::SceneObject* bar = column->GetChild(children - 1 - k)->sceneObject();
    if (!bar->activeSelf()) bar->SetActive(true);
  }
}

void HighStrikeBridge::ShowDigit(int slot, const std::string& digit) {
  engine::Transform* labels = scoresTrans.Get();
  if (!labels || slot >= labels->childCount()) return;
  if (auto* text = labels->GetChild(slot)->sceneObject()->GetComponent<engine::Text>()) text->SetText(digit);
}

void HighStrikeBridge::ShowRandomDigit(int slot) {
  ShowDigit(slot, std::to_string(engine::Random::Range(0, 9)));  // 0 to 8, as the machine rolls
}

void HighStrikeBridge::Play(int targetScores, bool isSkip) {
  if (engine::Transform* column = bars.Get())
    for (int i = 0; i < column->childCount(); ++i) column->GetChild(i)->sceneObject()->SetActive(false);
  const int labels = scoresTrans ? scoresTrans->childCount() : 0;
  for (int j = 0; j < labels; ++j) ShowDigit(j, "0");
  // Stored before any roll starts, because Digit reads it again much later, when the labels
  // settle.
  scores = std::to_string(targetScores);
  const int count = BarCount(targetScores);

  if (isSkip) {
    LightBars(count);
    for (int j = 0; j < labels; ++j) ShowDigit(j, Digit(j));
    StartRoutine(EndAfterDelay());
    return;
  }

  engine::Ref<HighStrikeBridge> self(this);
  // Shared between the getter and the setter, which outlive this call.
  auto lit = std::make_shared<int>(0);
  engine::Tween meter = engine::TweenValue<int>([lit] { return *lit; },
                                                [self, lit](int n) {
                                                  *lit = n;
                                                  if (self) self->LightBars(n);
                                                },
                                                count, kMeterSeconds)
                            .SetTarget(this);
  if (curve.empty()) {
    meter.SetEase(engine::Ease::Linear);
  } else {
    // The tween gets its own copy, so changing the field mid-round does not bend a running meter.
    auto shape = std::make_shared<engine::AnimationCurve>(curve);
    meter.SetEase([shape](float t) { return shape->Evaluate(t); });
  }

  for (int j = 0; j < labels; ++j) {
    // Roll j lasts kRollSeconds plus j + 1 steps. Settling begins when roll 0 ends and takes one
    // step per label, so label j's roll ends just as its settling step starts.
    engine::Tween roll = Ticks(kRollSeconds + kDigitStepSeconds * static_cast<float>(j + 1), this);
    roll.OnUpdate([self, j] {
      if (self) self->ShowRandomDigit(j);
    });
    if (j == 0)
      roll.OnComplete([self] {
        if (self) self->Settle();
      });
  }
  // Without labels Settle never runs, so the meter has to end the round.
  if (labels == 0)
    meter.OnComplete([self] {
      if (self) self->StartRoutine(self->EndAfterDelay());
    });
}

void HighStrikeBridge::Settle() {
  engine::Ref<HighStrikeBridge> self(this);
  engine::Sequence settling = engine::MakeSequence();
  settling.SetTarget(this);
  const int labels = scoresTrans ? scoresTrans->childCount() : 0;
  // The next label in a counter from 0: each settles on its own digit.
  auto next = std::make_shared<int>(0);
  for (int j = 0; j < labels; ++j) {
    engine::Tween step = Ticks(kDigitStepSeconds, this);
    step.OnUpdate([self, j] {
      if (self) self->ShowRandomDigit(j);
    });
    step.OnComplete([self, next] {
      if (!self) return;
      const int slot = (*next)++;
      self->ShowDigit(slot, self->Digit(slot));
    });
    settling.Append(step);
  }
  settling.OnComplete([self] {
    if (self) self->StartRoutine(self->EndAfterDelay());
  });
}

engine::Routine HighStrikeBridge::EndAfterDelay() {
  co_await endDelay_;
  // Tested after the wait, so the callback held at that moment is the one that counts.
  if (animEnd) animEnd.Call();
}

}  // namespace shell
