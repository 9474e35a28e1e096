#pragma once
// The phases of a frame and the services that run in them. A service names
// its phase when it registers; the phases always run in the order below,
// whatever the order of registration.
#include <cstddef>
#include <memory>

namespace engine {

enum class FramePhase {
  Transfers,    // network transfers finish and queued main-thread work runs
  Input,        // touches and injected input arrive
  EventSystem,  // pointer and selection events are sent
  FixedUpdate,  // pending Start, then the fixed steps
  Update,       // Start of what woke since, then Update
  Routines,     // schedules, then frame routines
  LateUpdate,
  Animation,     // clip animation and tweens
  CanvasUpdate,  // layout, then meshes, of what changed
  EndOfFrame,    // end-of-frame routines, then the services
  Destruction,   // deferred destruction, then end-of-frame tasks (scene loads)
};
inline constexpr size_t kFramePhaseCount = static_cast<size_t>(FramePhase::Destruction) + 1;

// Names the phase, for messages and tests.
const char* FramePhaseName(FramePhase phase);

// Something the Player owns and runs once per frame in its phase.
class FrameService {
 public:
  virtual ~FrameService() = default;
  virtual void RunPhase() = 0;
};

// A service a layer has the Player make when it starts (the UI layer's list
// is UiFrameServices), so every service exists from the first frame and in
// its phase, instead of appearing when something first asks for it.
struct FrameServiceOffer {
  FramePhase phase;
  int order;  // within the phase, as for Player::AddService
  std::unique_ptr<FrameService> (*make)();
};

}  // namespace engine
