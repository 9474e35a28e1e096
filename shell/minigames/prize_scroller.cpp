#include "shell/minigames/prize_scroller.h"

#include "engine/log.h"
#include "engine/tween/tween.h"

namespace shell {

void PrizeScroller::Spin(engine::Vector3 target) {
  engine::Transform* spinner = scroller.Get();
  if (!spinner) {
    engine::Log::Warning("PrizeScroller: no spinner to turn");
    return;
  }
  std::weak_ptr<PrizeScroller> self = weak_from_this();
  engine::TweenRotation(spinner, target, static_cast<float>(spinDuration), engine::RotateMode::FullTurns)
      .SetEase(engine::Ease::InOutQuart)
      .OnComplete([self] {
        engine::Log::Info("spin end");
        // Held while the listeners run: one of them may destroy the owner.
        if (auto alive = self.lock()) alive->RotateEnd.Invoke();
      });
}

}  // namespace shell
