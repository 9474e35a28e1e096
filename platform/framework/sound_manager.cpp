/*
 * Plays named effects and one background sound through the current AudioMixer and remembers what
 * was asked for. A play is recorded and logged first, then FindClip answers from clips_ or has
 * Load search, and the mixer's voice id is kept so that the sound can be stopped later.
 * ApplySwitch turns the stored preference into the master volume, at the start, on a switch change
 * and on plays that reach the mixer. The mixer is asked for anew at each use, and without one the
 * plays are still recorded.
 */
#include "framework/sound_manager.h"

#include <algorithm>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/time.h"

namespace framework {
namespace {

// Where a name may be found: as it is, and a plain name below the kind's folder.
std::vector<std::string> PathsOf(const std::string& name, bool background) {
  // The name as given comes first and wins: the effect "click" is tried as "click" and then
  // "sfx/click", while "ui/click" is tried only as it stands.
  std::vector<std::string> paths{name};
  if (name.find('/') == std::string::npos)
    paths.push_back((background ? SoundManager::kBackgroundFolder : SoundManager::kEffectFolder) + name);
  return paths;
}

std::string Quoted(const std::string& s) { return "\"" + engine::Log::Value(s) + "\""; }

}  // namespace

void SoundManager::Awake() { ApplySwitch(); }

void SoundManager::OnDestroy() {
  // The mixer outlives the managers: what this one started ends with it.
  if (auto* mixer = engine::AudioMixer::Current()) {
    mixer->Stop(backsoundVoice_);
    for (auto voice : effects_) mixer->Stop(voice);
  }
  backsoundVoice_ = 0;
  effects_.clear();
}

bool SoundManager::soundOn() const {
  // -1 marks the lack of an int, so a stored 0 is off and any other int but -1 is on. With no text
  // either, the default "1" means on.
  const int value = engine::Preferences::GetInt(kSoundSwitchKey, -1);
  if (value != -1) return value != 0;
  // Scripts can only store texts: "0" and "false" switch it off too.
  const std::string text = engine::Preferences::GetString(kSoundSwitchKey, "1");
  return text != "0" && text != "false";
}

void SoundManager::SetSoundOn(bool on) {
  // Stored first, because ApplySwitch reads the preference back.
  engine::Preferences::SetInt(kSoundSwitchKey, on ? 1 : 0);
  engine::Log::Info(std::string("SoundManager: sound ") + (on ? "on" : "off"));
  ApplySwitch();
}

bool SoundManager::ApplySwitch() {
  const bool on = soundOn();
  if (auto* mixer = engine::AudioMixer::Current()) mixer->SetMasterVolume(on ? 1.f : 0.f);
  return on;
}

std::shared_ptr<engine::AudioClip> SoundManager::Load(const std::string& name, bool background) {
  const std::vector<std::string> paths = PathsOf(name, background);
  std::string error;
  // Both places are searched for one path before the next path is tried, so "click" in a bundle
  // beats "sfx/click" in the built-in resources. A null clip with an empty error is a miss and the
  // search goes on; a filled error ends it and becomes the logged reason.
  for (const auto& path : paths) {
    if (auto clip = std::dynamic_pointer_cast<engine::AudioClip>(
            engine::BuiltinResources::Load(path, engine::AudioClip::kTypeName, &error)))
      return clip;
    if (!error.empty()) break;
    for (engine::AssetBundle* bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) {
      if (auto clip = std::dynamic_pointer_cast<engine::AudioClip>(
              bundle->LoadAsset(path, engine::AudioClip::kTypeName, &error)))
        return clip;
      if (!error.empty()) break;
    }
    if (!error.empty()) break;
  }
  const std::string key = (background ? "bgm:" : "sfx:") + name;
  if (reported_.insert(key).second) {
    if (!error.empty()) {
      engine::Log::Error("SoundManager: the sound " + Quoted(name) + " cannot be played: " + error);
    } else {
      std::string looked;
      for (const auto& path : paths) looked += (looked.empty() ? "" : " or ") + Quoted(path);
      engine::Log::Warning("SoundManager: no sound " + Quoted(name) + " (no audio clip " + looked +
                           " in the built-in resources or the loaded bundles)");
    }
  }
  return nullptr;
}

std::shared_ptr<engine::AudioClip> SoundManager::FindClip(const std::string& name, bool background) {
  if (name.empty()) return nullptr;
  // The kind is part of the key because one name can lead to different clips below the two
  // folders. Misses are not stored, so the next call searches again.
  const std::string key = (background ? "bgm:" : "sfx:") + name;
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  auto clip = Load(name, background);
  if (clip) clips_.emplace(key, clip);
  return clip;
}

void SoundManager::PlaySound(const std::string& name) { PlaySound(name, 1.f); }

void SoundManager::PlaySound(const std::string& name, float volume) {
  if (name.empty()) return;
  // Recorded before the mixer and the switch are looked at, so played_ also holds effects that
  // stayed silent.
  Record({name, false, engine::Time::time()});
  engine::Log::Info("SoundManager: play sound " + engine::Log::Value(name));
  auto* mixer = engine::AudioMixer::Current();
  if (!mixer || !ApplySwitch()) return;
  auto clip = FindClip(name, false);
  if (!clip) return;
  // Dropping finished voices at each new effect keeps effects_ from growing through a long
  // session.
  std::erase_if(effects_, [mixer](auto voice) { return !mixer->IsPlaying(voice); });
  if (auto voice = mixer->Play(clip, volume, false)) effects_.push_back(voice);
}

void SoundManager::PlayBacksound(const std::string& name, bool canPlay) {
  if (!canPlay || name.empty()) {
    StopBacksound();
    return;
  }
  if (name == backsound_) return;
  // This clears backsound_, so the new name is assigned after it.
  StopBacksound();
  backsound_ = name;
  Record({name, true, engine::Time::time()});
  engine::Log::Info("SoundManager: play background " + engine::Log::Value(name));
  auto* mixer = engine::AudioMixer::Current();
  if (!mixer) return;
  ApplySwitch();  // off, it still starts: it is heard when the switch comes on
  if (auto clip = FindClip(name, true)) backsoundVoice_ = mixer->Play(clip, backsoundVolume_, true);
}

void SoundManager::StopBacksound() {
  if (auto* mixer = engine::AudioMixer::Current()) mixer->Stop(backsoundVoice_);
  backsoundVoice_ = 0;
  if (backsound_.empty()) return;
  engine::Log::Info("SoundManager: stop background " + engine::Log::Value(backsound_));
  backsound_.clear();
}

void SoundManager::StopSounds() {
  if (auto* mixer = engine::AudioMixer::Current())
    for (auto voice : effects_) mixer->Stop(voice);
  effects_.clear();
}

void SoundManager::SetBacksoundVolume(float volume) {
  // Written so that NaN fails the comparison and gives 0; 1.5 gives 1 and -0.2 gives 0.
  backsoundVolume_ = volume >= 0 ? std::min(volume, 1.f) : 0.f;
  if (auto* mixer = engine::AudioMixer::Current()) mixer->SetVolume(backsoundVoice_, backsoundVolume_);
}

void SoundManager::Record(Played play) {
  constexpr size_t kKept = 1000;
  played_.push_back(std::move(play));
  // Trimmed by half a window at a time, so a play costs the same on average.
  if (played_.size() >= 2 * kKept) played_.erase(played_.begin(), played_.end() - static_cast<std::ptrdiff_t>(kKept));
}

}  // namespace framework
