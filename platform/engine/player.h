#pragma once
// The frame loop. One Player exists at a time; it owns the scenes, the time
// state, the routine scheduler and the per-frame pumps of other subsystems.
//
// Frame order: transfers and input pumps -> pending Start -> fixed steps ->
// Update -> schedules -> routines -> LateUpdate -> animation pumps ->
// end-of-frame routines and pumps -> deferred destruction.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace engine {

class Behaviour;
class Object;
class Scene;

enum class FramePhase { Transfers, Input, Animation, EndOfFrame };

class Player {
 public:
  explicit Player(std::unique_ptr<Clock> clock);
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
    int64_t frames = -1;   // stop after this many frames (-1: no limit)
    double seconds = -1;   // stop after this much real time (-1: no limit)
    bool paced = true;     // sleep to targetFrameRate between frames
  };
  // Runs frames until Quit is requested or a limit is reached.
  void Run(const RunLimits& limits);

  // Thread- and signal-safe; the loop ends after the current frame.
  void RequestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // Calls OnApplicationQuit, then destroys every object of every scene.
  void Shutdown();

  int targetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }

  using PumpId = uint64_t;
  PumpId AddPump(FramePhase phase, std::function<void()> fn);
  void RemovePump(PumpId id);

  Clock& clock() { return *clock_; }
  ManualClock* manualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }
  const TimeState& time() const { return time_; }
  TimeState& mutableTime() { return time_; }
  RoutineScheduler& routines() { return routines_; }

  Scene* activeScene() const { return activeScene_.get(); }
  Scene* dontDestroyOnLoadScene() const { return dontDestroyScene_.get(); }
  // Replaces the active scene by an empty one named `name`; the old one's
  // objects are destroyed.
  Scene* ResetActiveScene(const std::string& name);

  // Bookkeeping used by SceneObject/Behaviour.
  void Register(Behaviour* b);
  void Unregister(Behaviour* b);
  void ScheduleDestroy(Object* object, float delay);
  void AddSchedule(Behaviour* owner, std::string name, std::function<void()> fn, float delay,
                      float interval);
  void CancelRepeats(const Behaviour* owner, std::string_view name, bool all);
  bool HasSchedule(const Behaviour* owner, std::string_view name, bool any) const;
  // Runs at the end of the frame, after deferred destruction (scene loads).
  void AtEndOfFrame(std::function<void()> fn) { endOfFrameTasks_.push_back(std::move(fn)); }

 private:
  void BeginFrame();
  void RunPumps(FramePhase phase);
  void RunStarts();
  void RunFixedSteps();
  template <class Fn>
  void ForEachActive(Fn&& fn);
  void RunSchedules();
  void RunDestroys();
  void CompactRegistry();

  std::unique_ptr<Clock> clock_;
  TimeState time_;
  double lastFrameClock_ = 0;
  double startClock_ = 0;
  int targetFrameRate_ = 60;
  std::atomic<bool> quitRequested_{false};
  bool shutDown_ = false;

  std::unique_ptr<Scene> activeScene_;
  std::unique_ptr<Scene> dontDestroyScene_;
  RoutineScheduler routines_;

  std::vector<Behaviour*> behaviours_;
  bool registryDirty_ = false;

  struct Pump {
    PumpId id;
    FramePhase phase;
    std::function<void()> fn;
  };
  std::vector<Pump> pumps_;
  PumpId nextPumpId_ = 1;

  struct PendingDestroy {
    std::weak_ptr<Object> object;
    double at;  // scaled time
  };
  std::vector<PendingDestroy> pendingDestroys_;

  struct ScheduledCall {
    Behaviour* owner;
    std::string name;
    std::function<void()> fn;
    double next;
    float interval;
    bool cancelled = false;
  };
  std::vector<ScheduledCall> schedules_;
  std::vector<std::function<void()>> endOfFrameTasks_;
};

}  // namespace engine
