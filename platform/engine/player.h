#pragma once
// The frame loop. One Player exists at a time; it owns the scenes, the time
// state, the routine scheduler and the frame services of other subsystems.
//
// A frame runs the phases of FramePhase in their order: transfers -> input
// -> event system -> fixed steps -> Start/Update -> schedules and routines
// -> LateUpdate -> animation and tweens -> canvas update -> end of frame ->
// deferred destruction. The engine's own steps are services of their phase
// like any other, registered first.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/frame_service.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace engine {

class Behaviour;
class Object;
class Scene;

class Player {
 public:
  // Makes the offered services, in phase order, after the engine's own steps.
  explicit Player(std::unique_ptr<Clock> clock, std::span<const FrameServiceOffer> services = {});
  ~Player();  // shuts down if Shutdown() was not called
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  static Player& Current();
  static Player* CurrentOrNull();

  // Runs one frame at the clock's current time.
  void RunFrame();
  // Manual clock only: advances it by `dt` seconds, then runs a frame.
  void Step(float dt);
  // Runs `count` frames of `dt` each (manual clock).
  void StepFrames(int count, float dt);

  struct RunLimits {
    int64_t frames = -1;  // stop after this many frames (-1: no limit)
    double seconds = -1;  // stop after this much real time (-1: no limit)
    bool paced = true;    // sleep to targetFrameRate between frames
    // Unpaced: after each frame, wait up to this long for I/O on its way
    // (IoWait) instead of running the next frame at once.
    double ioWaitSeconds = 0;
  };
  // Runs frames until Quit is requested or a limit is reached. Before each
  // frame the clock moves on by frameSeconds() unless it follows real time.
  void Run(const RunLimits& limits);

  // Thread- and signal-safe; the loop ends after the current frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Calls OnQuit, then destroys every object of every scene.
  void Shutdown();

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  // One target frame: 1 / targetFrameRate, 1/60 s when there is none.
  double frameSeconds() const { return 1.0 / (targetFrameRate_ > 0 ? targetFrameRate_ : 60); }

  // Services run in their phase; within one phase by `order` (lower
  // first; the engine's own step has 0), then as registered. The Player
  // owns them until RemoveService or its end.
  template <class T, class... Args>
  T& AddService(FramePhase phase, int order, Args&&... args) {
    auto service = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *service;
    AddService(phase, order, std::move(service));
    return ref;
  }
  using PumpId = uint64_t;
  PumpId AddService(FramePhase phase, int order, std::unique_ptr<FrameService> service);
  // Ends the service after the phase that runs it (it may remove itself).
  void RemoveService(const FrameService* service);
  // The first service of type T, or null.
  template <class T>
  T* FindService() const {
    for (const auto& list : services_)
      for (const auto& slot : list)
        if (auto* t = dynamic_cast<T*>(slot.service.get()); t && !slot.removed) return t;
    for (const auto& slot : addedWhileRunning_)
      if (auto* t = dynamic_cast<T*>(slot.service.get()); t && !slot.removed) return t;
    return nullptr;
  }
  // A function as a service of the phase, after the engine's own step.
  PumpId AddPump(FramePhase phase, std::function<void()> fn);
  void RemovePump(PumpId id);

  Clock& clock() { return *clock_; }
  // The clock's seconds since this Player was made.
  double RealTimeSinceStart() const { return clock_->Now() - startClock_; }
  // Real seconds since this Player was made, for time-outs against the
  // outside world (the manual clock's in tests).
  double RealSecondsSinceStartup() const { return clock_->RealNow() - startRealClock_; }
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }
  // The one random source of the run (engine/random.h).
  RandomSource& random() { return random_; }
  const TimeState& time() const { return time_; }
  TimeState& mutableTime() { return time_; }
  RoutineScheduler& routines() { return routines_; }

  Scene* activeScene() const { return activeScene_.get(); }
  Scene* keptScene() const { return keptScene_.get(); }
  // Replaces the active scene by an empty one named `name`; the old one's
  // objects are destroyed.
  Scene* ResetActiveScene(const std::string& name);

  // Bookkeeping used by SceneObject/Behaviour.
  void Register(Behaviour* b);
  void Unregister(Behaviour* b);
  void ScheduleDestroy(Object* object, float delay);
  void AddSchedule(Behaviour* owner, std::string name, std::function<void()> fn, float delay, float interval);
  void CancelRepeats(const Behaviour* owner, std::string_view name, bool all);
  bool HasSchedule(const Behaviour* owner, std::string_view name, bool any) const;
  // Runs at the end of the frame, after deferred destruction (scene loads).
  void AtEndOfFrame(std::function<void()> fn) { endOfFrameTasks_.push_back(std::move(fn)); }

 private:
  void BeginFrame();
  void RunPhase(FramePhase phase);
  void AddEngineStep(FramePhase phase, void (Player::*step)());
  void RunStartsAndFixedSteps();
  void RunUpdates();
  void RunRoutines();
  void RunLateUpdates();
  void RunEndOfFrameRoutines();
  void RunDestruction();
  void RunStarts();
  void RunFixedSteps();
  template <class Fn>
  void ForEachActive(Fn&& fn);
  void RunSchedules();
  void RunDestroys();
  void CompactRegistry();

  std::unique_ptr<Clock> clock_;
  TimeState time_;
  RandomSource random_;
  double lastFrameClock_ = 0;
  double startClock_ = 0;
  double startRealClock_ = 0;
  int targetFrameRate_ = 60;
  std::atomic<bool> quitRequested_{false};
  bool shutDown_ = false;

  std::unique_ptr<Scene> activeScene_;
  std::unique_ptr<Scene> keptScene_;
  RoutineScheduler routines_;

  std::vector<Behaviour*> behaviours_;
  bool registryDirty_ = false;
  size_t unstarted_ = 0;  // registered behaviours whose Start has not run

  class EngineStep;
  struct ServiceSlot {
    PumpId id;
    int order;
    FramePhase phase;
    std::unique_ptr<FrameService> service;
    bool removed = false;
  };
  void InsertService(ServiceSlot slot);
  std::vector<ServiceSlot> services_[kFramePhaseCount];
  std::vector<ServiceSlot> addedWhileRunning_;
  int runningPhase_ = -1;
  PumpId nextServiceId_ = 1;

  struct PendingDestroy {
    std::weak_ptr<Object> object;
    double at;  // scaled time
  };
  std::vector<PendingDestroy> pendingDestroys_;

  struct ScheduledCall {
    const Behaviour* ownerKey;  // compared, never read
    Ref<Behaviour> owner;
    std::string name;
    std::function<void()> fn;
    double next;
    float interval;
    bool cancelled = false;
  };
  std::vector<std::unique_ptr<ScheduledCall>> schedules_;
  std::vector<std::function<void()>> endOfFrameTasks_;
};

}  // namespace engine
