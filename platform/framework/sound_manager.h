#pragma once
// Sound by name: effects over one looping background sound, mixed by the
// engine's mixer (engine/audio/audio_mixer.h), so a headless run can write
// what it would have sounded like (--audio-out).
//
// A name is found as an audio clip (WAV or Ogg Vorbis) in the built-in
// resources, then in the loaded asset bundles; a plain name ("coin") is also
// looked for below "sfx/" for effects and below "bgm/" for the background
// ("sfx/coin", "bgm/lobby"). What is found is kept for the next play; a name
// with nothing behind it is logged once and looked for again on the next
// play (a bundle may have come meanwhile).
//
// The preference "soundOn" (an int, 1 when missing) is the player's sound
// switch: off, no effect starts and the mix is silent; the background goes
// on unheard, so it is heard again where it is when the switch comes on.
// The manager reads it when it starts and on each play; SetSoundOn writes it.
//
// Every play is also logged, and the recent ones (at least the last 1,000)
// are kept in played(), so scripts and tests can see what sounded without
// a long session's plays piling up.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio_mixer.h"
#include "framework/manager_base.h"

namespace engine {
class AudioClip;
}

namespace framework {

class SoundManager : public Manager {
  APPCRADLE_OBJECT(SoundManager, Manager)

 public:
  static constexpr const char* kSoundSwitchKey = "soundOn";
  static constexpr const char* kEffectFolder = "sfx/";
  static constexpr const char* kBackgroundFolder = "bgm/";

  struct Played {
    std::string name;
    bool background;
    float time;
  };

  // An effect at full volume, or at `volume` (0..1).
  void PlaySound(const std::string& name);
  void PlaySound(const std::string& name, float volume);
  // Starts the looping background sound (the same name again goes on
  // uninterrupted); `canPlay` false stops it.
  void PlayBacksound(const std::string& name, bool canPlay = true);
  void StopBacksound();
  // Stops the effects that still sound; the background goes on.
  void StopSounds();

  // The background's volume (0..1), for the one playing and those after it.
  void SetBacksoundVolume(float volume);
  float backsoundVolume() const { return backsoundVolume_; }

  void SetSoundOn(bool on);
  bool soundOn() const;

  // The clip an effect (or the background) of that name plays, loaded on
  // first use; null when there is none.
  std::shared_ptr<engine::AudioClip> FindClip(const std::string& name, bool background);

  const std::string& currentBacksound() const { return backsound_; }
  const std::vector<Played>& played() const { return played_; }

  void Awake() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<engine::AudioClip> Load(const std::string& name, bool background);
  // Reads the switch and applies it to the mix.
  bool ApplySwitch();

  std::string backsound_;
  engine::AudioMixer::VoiceId backsoundVoice_ = 0;
  float backsoundVolume_ = 1;
  std::vector<engine::AudioMixer::VoiceId> effects_;
  std::map<std::string, std::shared_ptr<engine::AudioClip>> clips_;  // "sfx:" or "bgm:" + name
  std::set<std::string> reported_;                                   // names logged as missing
  std::vector<Played> played_;
  void Record(Played play);
};

}  // namespace framework
