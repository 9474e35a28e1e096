#pragma once
// Named repeating timers in scaled time, ticked by the frame loop.
#include <functional>
#include <string>
#include <vector>

#include "framework/manager_base.h"

namespace framework {

class TimerManager : public Manager {
  APPCRADLE_OBJECT(TimerManager, Manager)

 public:
  // Replaces a timer of the same name. interval > 0 seconds.
  void AddTimer(const std::string& name, float interval, std::function<void()> tick);
  void RemoveTimer(const std::string& name);
  void StopTimer(const std::string& name);
  void ResumeTimer(const std::string& name);
  bool HasTimer(const std::string& name) const;

  void Update() override;

 private:
  struct Timer {
    std::string name;
    float interval;
    float elapsed = 0;
    bool stopped = false;
    bool removed = false;
    std::function<void()> tick;
  };
  Timer* FindTimer(const std::string& name);
  std::vector<Timer> timers_;
};

}  // namespace framework
