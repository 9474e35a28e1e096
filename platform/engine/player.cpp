#include "engine/player.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/scene.h"

namespace engine {
namespace {
Player* g_current = nullptr;
}

Player::Player(std::unique_ptr<Clock> clock) : clock_(std::move(clock)) {
  if (g_current) throw std::logic_error("only one Player may run at a time");
  g_current = this;
  lastFrameClock_ = startClock_ = clock_->Now();
  activeScene_ = std::make_unique<Scene>("Untitled");
  dontDestroyScene_ = std::make_unique<Scene>("KeepAcrossScenes");
}

Player::~Player() {
  Shutdown();
  g_current = nullptr;
}

Player& Player::Current() {
  if (!g_current) throw std::logic_error("no Player is running");
  return *g_current;
}

Player* Player::CurrentOrNull() { return g_current; }

void Player::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  for (size_t i = 0; i < behaviours_.size(); ++i)
    if (auto* b = behaviours_[i]; b && b->isActiveAndEnabled()) b->OnApplicationQuit();
  activeScene_->DestroyAll();
  dontDestroyScene_->DestroyAll();
  pendingDestroys_.clear();
  schedules_.clear();
}

Scene* Player::ResetActiveScene(const std::string& name) {
  activeScene_->DestroyAll();
  activeScene_ = std::make_unique<Scene>(name);
  return activeScene_.get();
}

Player::PumpId Player::AddPump(FramePhase phase, std::function<void()> fn) {
  pumps_.push_back({nextPumpId_, phase, std::move(fn)});
  return nextPumpId_++;
}

void Player::RemovePump(PumpId id) {
  for (auto& p : pumps_)
    if (p.id == id) p.fn = nullptr;
}

void Player::RunPumps(FramePhase phase) {
  const size_t n = pumps_.size();
  for (size_t i = 0; i < n; ++i) {
    if (pumps_[i].phase != phase || !pumps_[i].fn) continue;
    auto fn = pumps_[i].fn;  // a pump may add or remove pumps
    fn();
  }
  std::erase_if(pumps_, [](const Pump& p) { return !p.fn; });
}

void Player::Register(Behaviour* b) {
  if (b->registryIndex_ >= 0) return;
  b->registryIndex_ = static_cast<int>(behaviours_.size());
  behaviours_.push_back(b);
}

void Player::Unregister(Behaviour* b) {
  if (b->registryIndex_ < 0) return;
  behaviours_[b->registryIndex_] = nullptr;
  b->registryIndex_ = -1;
  registryDirty_ = true;
}

void Player::CompactRegistry() {
  if (!registryDirty_) return;
  size_t w = 0;
  for (size_t r = 0; r < behaviours_.size(); ++r) {
    if (!behaviours_[r]) continue;
    behaviours_[w] = behaviours_[r];
    behaviours_[w]->registryIndex_ = static_cast<int>(w);
    ++w;
  }
  behaviours_.resize(w);
  registryDirty_ = false;
}

template <class Fn>
void Player::ForEachActive(Fn&& fn) {
  // Behaviours that wake during the pass wait for the next one.
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || !b->started_ || !b->isActiveAndEnabled()) continue;
    fn(b);
  }
}

void Player::BeginFrame() {
  const double now = clock_->Now();
  const double unscaled = std::max(0.0, now - lastFrameClock_);
  lastFrameClock_ = now;
  time_.unscaledDeltaTime = static_cast<float>(unscaled);
  time_.unscaledTime += unscaled;
  time_.deltaTime = static_cast<float>(std::min<double>(unscaled, time_.maximumDeltaTime) * time_.timeScale);
  time_.time += time_.deltaTime;
  time_.realtimeSinceStartup = now - startClock_;
  ++time_.frameCount;
}

void Player::RunStarts() {
  const size_t n = behaviours_.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = behaviours_[i];
    if (!b || b->started_ || !b->isActiveAndEnabled()) continue;
    b->started_ = true;
    b->Start();
  }
}

void Player::RunFixedSteps() {
  time_.inFixedStep = true;
  while (time_.fixedTime + time_.fixedDeltaTime <= time_.time + 1e-9) {
    time_.fixedTime += time_.fixedDeltaTime;
    ForEachActive([](Behaviour* b) { b->FixedUpdate(); });
  }
  time_.inFixedStep = false;
}

void Player::AddSchedule(Behaviour* owner, std::string name, std::function<void()> fn, float delay,
                            float interval) {
  schedules_.push_back({owner, std::move(name), std::move(fn), time_.time + std::max(0.f, delay), interval});
}

void Player::CancelRepeats(const Behaviour* owner, std::string_view name, bool all) {
  for (auto& inv : schedules_)
    if (inv.owner == owner && (all || inv.name == name)) inv.cancelled = true;
}

bool Player::HasSchedule(const Behaviour* owner, std::string_view name, bool any) const {
  return std::any_of(schedules_.begin(), schedules_.end(), [&](const ScheduledCall& inv) {
    return !inv.cancelled && inv.owner == owner && (any || inv.name == name);
  });
}

void Player::RunSchedules() {
  const size_t n = schedules_.size();
  for (size_t i = 0; i < n; ++i) {
    if (schedules_[i].cancelled || schedules_[i].next > time_.time) continue;
    Behaviour* owner = schedules_[i].owner;
    if (!owner->sceneObject() || !owner->sceneObject()->activeInHierarchy()) continue;
    auto fn = schedules_[i].fn;  // the call may schedule more and reallocate
    if (schedules_[i].interval > 0) schedules_[i].next += schedules_[i].interval;
    else schedules_[i].cancelled = true;
    fn();
  }
  std::erase_if(schedules_, [](const ScheduledCall& inv) { return inv.cancelled; });
}

void Player::ScheduleDestroy(Object* object, float delay) {
  pendingDestroys_.push_back({object->weak_from_this(), time_.time + std::max(0.f, delay)});
}

void Player::RunDestroys() {
  // Objects destroyed by another's hooks are already gone: the weak
  // reference tells.
  std::vector<std::shared_ptr<Object>> due;
  std::erase_if(pendingDestroys_, [&](const PendingDestroy& p) {
    auto o = p.object.lock();
    if (!o || o->IsDestroyed()) return true;
    if (p.at > time_.time) return false;
    due.push_back(std::move(o));
    return true;
  });
  for (auto& o : due) Object::DestroyImmediate(o.get());
}

void Player::RunFrame() {
  BeginFrame();
  RunPumps(FramePhase::Transfers);
  RunPumps(FramePhase::Input);
  RunStarts();
  RunFixedSteps();
  ForEachActive([](Behaviour* b) { b->Update(); });
  RunSchedules();
  routines_.ResumeFrame();
  ForEachActive([](Behaviour* b) { b->LateUpdate(); });
  RunPumps(FramePhase::Animation);
  routines_.ResumeEndOfFrame();
  RunPumps(FramePhase::EndOfFrame);
  RunDestroys();
  auto tasks = std::move(endOfFrameTasks_);
  endOfFrameTasks_.clear();
  for (auto& t : tasks) t();
  CompactRegistry();
}

void Player::Step(float dt) {
  ManualClock* manual = manualClock();
  if (!manual) throw std::logic_error("Player::Step needs the manual clock");
  manual->Advance(dt);
  RunFrame();
}

void Player::StepFrames(int count, float dt) {
  for (int i = 0; i < count && !quitRequested_; ++i) Step(dt);
}

void Player::Run(const RunLimits& limits) {
  const double start = clock_->Now();
  double nextFrame = start;
  for (int64_t frames = 0; !quitRequested_; ++frames) {
    if (limits.frames >= 0 && frames >= limits.frames) break;
    if (limits.seconds >= 0 && clock_->Now() - start >= limits.seconds) break;
    if (ManualClock* manual = manualClock()) manual->Advance(1.0 / std::max(1, targetFrameRate_));
    RunFrame();
    if (limits.paced && targetFrameRate_ > 0 && !manualClock()) {
      nextFrame += 1.0 / targetFrameRate_;
      const double now = clock_->Now();
      if (nextFrame < now - 0.25) nextFrame = now;  // fell far behind: do not race to catch up
      clock_->SleepUntil(nextFrame);
    }
  }
}

}  // namespace engine
