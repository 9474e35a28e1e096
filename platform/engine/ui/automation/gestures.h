#pragma once
// A player's gestures as real input: each frame, before the input service
// takes the frame's input (FramePhase::Input, order -1), every running
// gesture injects its next touches or mouse changes. Times are read from
// the engine clock, so a long press lasts exactly its time on a manual
// clock. Each gesture uses fingers of its own (ids from 1000 on).
//
//   click       press, release on the next frame
//   long press  press, held until `seconds` have passed, release
//   drag        press at `from`, moves each frame along the line to `to`
//               over `seconds` (at least one moving frame), release at `to`
//   pinch       two fingers side by side around `centre`, `fromDistance`
//               apart, moving to `toDistance` apart over `seconds`
//   two-finger drag  two fingers side by side, `distance` apart, their
//               middle moving like a drag's finger from `from` to `to`
//   scroll      the mouse moves to the point and scrolls by `delta`
//   type        a click on the point (it selects an input field), then the
//               text typed on the frame after the release
//
// A gesture is done once its last change has been taken by a frame.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/frame_service.h"
#include "engine/math.h"

namespace engine {

class Gestures final : public FrameService {
 public:
  using Id = uint64_t;

  // The running Player's gestures; null without a Player or when it was
  // made without the UI services (UiFrameServices).
  static Gestures* Current();

  Id Click(Vector2 point);
  Id LongPress(Vector2 point, double seconds);
  Id Drag(Vector2 from, Vector2 to, double seconds);
  Id Pinch(Vector2 centre, float fromDistance, float toDistance, double seconds);
  Id TwoFingerDrag(Vector2 from, Vector2 to, float distance, double seconds);
  Id Scroll(Vector2 point, Vector2 delta);
  Id Type(Vector2 point, std::string text);

  bool IsDone(Id id) const;
  bool idle() const { return running_.empty(); }

  void RunPhase() override;

 private:
  enum class Kind { Click, LongPress, Drag, Pinch, TwoFingerDrag, Scroll, Type };
  struct Gesture {
    Id id = 0;
    Kind kind = Kind::Click;
    Vector2 a{}, b{};  // points; a pinch's b holds its from and to distances
    double seconds = 0;
    float spread = 0;  // a two-finger drag's distance between its fingers
    std::string text;
    int finger = 0;
    int step = 0;
    double start = 0;
    bool atEnd = false;  // moved all the way: lifts on the next frame
    bool done = false;
  };
  Id Start(Kind kind, Vector2 a, Vector2 b, double seconds);
  // Injects this frame's changes; true when the gesture has finished.
  static bool Advance(Gesture& g, double now);

  std::vector<Gesture> running_;
  Id nextId_ = 1;
  int nextFinger_ = 0;
};

}  // namespace engine
