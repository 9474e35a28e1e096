/*
 * Keeps named repeating timers in a vector and fires their callbacks from Update. Adding a name
 * replaces its live timer. Removal only marks the entry, which lookups and Update then skip, so a
 * tick may remove timers without shifting the entries the loop still has to visit.
 */
#include "framework/timer_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/time.h"

namespace framework {

TimerManager::Timer* TimerManager::FindTimer(const std::string& name) {
  for (auto& t : timers_)
    if (t.name == name && !t.removed) return &t;
  return nullptr;
}

void TimerManager::AddTimer(const std::string& name, float interval, std::function<void()> tick) {
  if (interval <= 0 || !tick) {
    engine::Log::Error("TimerManager: timer '" + name + "' needs a positive interval and a function");
    return;
  }
  RemoveTimer(name);
  timers_.push_back({name, interval, 0, false, false, std::move(tick)});
}

void TimerManager::RemoveTimer(const std::string& name) {
  if (Timer* t = FindTimer(name)) t->removed = true;
}

void TimerManager::StopTimer(const std::string& name) {
  if (Timer* t = FindTimer(name)) t->stopped = true;
}

void TimerManager::ResumeTimer(const std::string& name) {
  if (Timer* t = FindTimer(name)) t->stopped = false;
}

bool TimerManager::HasTimer(const std::string& name) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.name == name && !t.removed; });
}

void TimerManager::Update() {
  const float dt = engine::Time::deltaTime();
  const size_t n = timers_.size();  // timers added by a tick start next frame
  for (size_t i = 0; i < n; ++i) {
    if (timers_[i].removed || timers_[i].stopped) continue;
    timers_[i].elapsed += dt;
    if (timers_[i].elapsed < timers_[i].interval) continue;
    // Keeps the overshoot and fires at most once a frame: interval 0.5 and dt 1.2 give one tick,
    // leave 0.7, and tick again next frame.
    timers_[i].elapsed -= timers_[i].interval;
    // Copied because the tick may add timers and reallocate the vector.
    auto tick = timers_[i].tick;
    tick();
  }
  std::erase_if(timers_, [](const Timer& t) { return t.removed; });
}

}  // namespace framework
