#pragma once
// The driver of one spinning wheel: runs one eased rotation of the spinner
// to target Euler angles and tells its listeners when it ends. A bridge
// owns it (shared, so that a spin's end outlives a bridge destroyed by one
// of the listeners).
#include <memory>

#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace shell {

class PrizeScroller : public std::enable_shared_from_this<PrizeScroller> {
 public:
  explicit PrizeScroller(engine::Transform* scroller) : scroller(scroller) {}

  engine::Ref<engine::Transform> scroller;
  engine::Event<> RotateEnd;
  int spinRound = 5;  // kept for the owner; a spin does not read it
  int spinDuration = 5;

  void Init(int duration, int round) {
    spinDuration = duration;
    spinRound = round;
  }
  // Turns the spinner's world orientation from where it is to `target`
  // through the whole difference (whole turns included) over spinDuration
  // seconds, in-out quartic; then logs "spin end" and tells RotateEnd.
  void Spin(engine::Vector3 target);
};

}  // namespace shell
