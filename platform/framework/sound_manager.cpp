/*
 * Records sound requests in played_ with the engine time and tracks which background sound is
 * current.
 */
#include "framework/sound_manager.h"

#include "engine/log.h"
#include "engine/time.h"

namespace framework {

void SoundManager::PlaySound(const std::string& name) {
  if (name.empty()) return;
  played_.push_back({name, false, engine::Time::time()});
  engine::Log::Info("SoundManager: play sound " + name);
}

void SoundManager::PlayBacksound(const std::string& name, bool canPlay) {
  if (!canPlay || name.empty()) {
    StopBacksound();
    return;
  }
  // Asking again for the current background adds no second record; after a stop the same name
  // counts as a new play.
  if (name == backsound_) return;
  backsound_ = name;
  played_.push_back({name, true, engine::Time::time()});
  engine::Log::Info("SoundManager: play background " + name);
}

void SoundManager::StopBacksound() {
  if (backsound_.empty()) return;
  engine::Log::Info("SoundManager: stop background " + backsound_);
  backsound_.clear();
}

}  // namespace framework
