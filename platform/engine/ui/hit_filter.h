#pragma once
// A component that limits where pointer hits land on itself and everything
// below it (a rectangular mask clips hits outside its rectangle). The
// raycast asks every enabled filter on the way down from a canvas; one
// that refuses the point hides its whole subtree from that hit.
#include "engine/math.h"

namespace engine {

class Camera;

class HitFilter {
 public:
  // `camera` is the canvas's event camera (null for an overlay).
  virtual bool AllowsHit(Vector2 screenPoint, const Camera* camera) const = 0;

  // Filters alive: with none the raycast does not look for them.
  static int liveCount() { return live_; }

 protected:
  HitFilter() { ++live_; }
  HitFilter(const HitFilter&) { ++live_; }
  HitFilter& operator=(const HitFilter&) = default;
  ~HitFilter() { --live_; }

 private:
  static inline int live_ = 0;  // main thread only, like the scene
};

}  // namespace engine
