#pragma once
// Sound by name. Headless: nothing is heard; every play is logged and kept so
// that scripts and tests can see what would have sounded.
#include <string>
#include <vector>

#include "framework/manager_base.h"

namespace framework {

class SoundManager : public Manager {
  APPCRADLE_OBJECT(SoundManager, Manager)

 public:
  struct Played {
    std::string name;
    bool background;
    float time;
  };

  void PlaySound(const std::string& name);
  void PlayBacksound(const std::string& name, bool canPlay = true);
  void StopBacksound();
  const std::string& currentBacksound() const { return backsound_; }
  const std::vector<Played>& played() const { return played_; }

 private:
  std::string backsound_;
  std::vector<Played> played_;
};

}  // namespace framework
