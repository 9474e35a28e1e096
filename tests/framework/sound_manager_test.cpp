// The sound manager: names found in the built-in resources and the loaded
// bundles, effects over the looping background in the engine's mix, the
// player's sound switch, and the scripts' face of it.
#include "framework/sound_manager.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_sink.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/ui/ui_components.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "support/audio_probe.h"
#include "support/test_player.h"

using namespace framework;

namespace {

using engine::AudioMixer;
using testsupport::ConstantClip;
using testsupport::FirstSoundingFrame;

// Clips of one constant value each, so the mix tells which one sounds.
constexpr float kCoin = 0.5f, kLobby = 0.125f, kBell = 0.25f;

// Plays small WAV files through a real SoundManager and checks the samples that come out of the
// engine's mixer. The fixture writes the files into a temporary package, attaches a capture to the
// mixer and starts the manager. A test then notes the mixer position, plays something, steps some
// frames and reads the capture from that position on. As a clip holds one constant value, a sample
// tells which clips sound together. Package, mixer, preferences, bundles and facade are shared
// beyond one test, so the destructor resets what was changed in them.
class SoundManagerTest : public testsupport::PlayerTest {
 protected:
  SoundManagerTest() {
    dir.Write("app/Resources/sfx/coin.wav", ConstantClip("coin", 4800, kCoin)->EncodeToWav(32));
    dir.Write("app/Resources/bgm/lobby.wav", ConstantClip("lobby", 960, kLobby, 2)->EncodeToWav(32));
    // Found by its name but not decodable, so it fails in another way than a name without a file.
    dir.Write("app/Resources/sfx/broken.wav", "RIFF, but no more");
    engine::Package::SetCurrent(engine::Package::Open((dir.path() / "app").string(), nullptr));
    // Cleared before the manager starts, since a 0 left in the preferences would make it silent
    // from the beginning.
    engine::Preferences::DeleteKey(SoundManager::kSoundSwitchKey);
    AudioMixer::Current()->AddSink(&mix);
    host = engine::SceneObject::Create("GameManager");
    sound = host->AddComponent<SoundManager>();
    Step();
  }
  ~SoundManagerTest() override {
    // The capture is a member and dies with the fixture, so the mixer must let go of its pointer
    // first.
    AudioMixer::Current()->RemoveSink(&mix);
    engine::AssetBundle::UnloadAllAssetBundles(true);
    engine::Package::SetCurrent(nullptr);
    engine::Preferences::DeleteKey(SoundManager::kSoundSwitchKey);
    Facade::Reset();
  }
  // Samples are interleaved in stereo: the left one of frame 10 is at index 20. This needs a
  // capture that begins at the mixer's frame 0, and `at` throws for a frame not mixed yet.
  float Left(int64_t frame) const { return mix.samples().at(static_cast<size_t>(frame) * 2); }
  // The frame mixed next. A sound started now is first heard there, so tests read it just before
  // they play, and Now() - 1 is the last frame captured.
  int64_t Now() const { return AudioMixer::Current()->position(); }

  testsupport::TempDir dir;
  engine::AudioCapture mix;
  engine::SceneObject* host = nullptr;
  SoundManager* sound = nullptr;
};

TEST_F(SoundManagerTest, AnEffectSoundsOverTheLoopingBackgroundFromItsFrame) {
  sound->PlayBacksound("lobby");  // found as "bgm/lobby"
  const int64_t music = Now();
  StepFrames(2);
  const int64_t coin = Now();
  sound->PlaySound("coin");  // found as "sfx/coin"
  StepFrames(10);            // past the coin's 0.1 s
  EXPECT_FLOAT_EQ(Left(music), kLobby);
  EXPECT_FLOAT_EQ(Left(coin - 1), kLobby);
  // Both clips add up: 0.125 + 0.5 = 0.625. The coin has 4800 frames, so its last one is coin +
  // 4799, and in that time the 960 frames of the background go round five times.
  EXPECT_FLOAT_EQ(Left(coin), kLobby + kCoin);
  EXPECT_FLOAT_EQ(Left(coin + 4799), kLobby + kCoin);
  EXPECT_FLOAT_EQ(Left(coin + 4800), kLobby) << "the background loops on after the coin";
  EXPECT_FLOAT_EQ(Left(Now() - 1), kLobby);

  sound->PlayBacksound("lobby");  // already playing: not started again
  // False stops the named background and empties currentBacksound.
  sound->PlayBacksound("lobby", false);
  EXPECT_EQ(sound->currentBacksound(), "");
  const int64_t stopped = Now();
  Step();
  EXPECT_EQ(FirstSoundingFrame(mix.samples(), stopped), -1);
}

TEST_F(SoundManagerTest, NamesAreFoundByPathInResourcesAndInLoadedBundles) {
  engine::AssetBundleWriter writer("sounds.unity3d");
  ASSERT_TRUE(writer.AddFile("audio/bell.wav", ConstantClip("bell", 480, kBell)->EncodeToWav(32)));
  auto bundle = engine::AssetBundle::LoadFromMemory(*writer.ToBytes());
  ASSERT_TRUE(bundle);
  struct Case {
    const char* name;
    bool background;
    float value;
  };
  const Case cases[] = {
      {"sfx/coin", false, kCoin},  // a path as it is
      {"coin", false, kCoin},      // a plain name below "sfx/"
      {"bell", false, kBell},      // a bundle's asset by its file name
      {"audio/bell", false, kBell},
      {"lobby", true, kLobby},  // the background below "bgm/"
  };
  // The first sample identifies the clip that was found: 0.5 is the coin, 0.25 the bell and 0.125
  // the lobby.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto clip = sound->FindClip(c.name, c.background);
    ASSERT_TRUE(clip);
    EXPECT_FLOAT_EQ(clip->data().at(0), c.value);
  }
  // Kept after the first load, even when nothing else holds it.
  auto coin = sound->FindClip("coin", false);
  engine::BuiltinResources::UnloadUnusedAssets();
  EXPECT_EQ(sound->FindClip("coin", false), coin);
}

TEST_F(SoundManagerTest, ANameWithoutASoundIsLoggedOnce) {
  engine::LogCapture log;
  for (int i = 0; i < 3; ++i) {
    sound->PlaySound("trumpet");
    sound->PlaySound("broken");
    Step();
  }
  // The error lists both names that were tried, the plain one and the one below "sfx/".
  EXPECT_EQ(log.Count("SoundManager: no sound \"trumpet\" (no audio clip \"trumpet\" or \"sfx/trumpet\" in the "
                      "built-in resources or the loaded bundles)"),
            1u);
  size_t broken = 0;
  // Only the start is compared, as the reason that follows comes from the decoding.
  for (const auto& entry : log.entries())
    if (entry.text.rfind("SoundManager: the sound \"broken\" cannot be played: ", 0) == 0 &&
        entry.level == engine::LogLevel::Error)
      ++broken;
  EXPECT_EQ(broken, 1u);
  // Three rounds of two names make six records, though neither name has a playable clip.
  EXPECT_EQ(sound->played().size(), 6u) << "every play is still recorded";
  EXPECT_EQ(FirstSoundingFrame(mix.samples()), -1);
  EXPECT_EQ(log.Count("SoundManager: play sound trumpet"), 3u);
}

// A long session keeps the recent plays, not all of them.
TEST_F(SoundManagerTest, TheRecordOfPlaysKeepsTheRecentOnes) {
  engine::LogCapture quiet;  // each name is missing, and logged once
  for (int i = 0; i < 5000; ++i) sound->PlaySound("trumpet" + std::to_string(i));
  const auto& played = sound->played();
  // The size may move between 1000 and 1999, so old records can be dropped in batches instead of
  // one for each play.
  EXPECT_GE(played.size(), 1000u);
  EXPECT_LT(played.size(), 2000u);
  EXPECT_EQ(played.back().name, "trumpet4999");
  // The last 1000 records have no gap: counting back 999 from trumpet4999 gives trumpet4000.
  EXPECT_EQ(played[played.size() - 1000].name, "trumpet4000");
}

TEST_F(SoundManagerTest, VolumesOfEffectsAndOfTheBackground) {
  sound->SetBacksoundVolume(0.5f);
  sound->PlayBacksound("lobby");
  sound->PlaySound("coin", 0.5f);
  const int64_t at = Now();
  Step();
  // Each is at half volume: 0.0625 + 0.25 = 0.3125.
  EXPECT_FLOAT_EQ(Left(at), (kLobby + kCoin) * 0.5f);
  sound->SetBacksoundVolume(4);  // at most 1
  EXPECT_EQ(sound->backsoundVolume(), 1.f);
  // Ends the effects only. The background plays on, now at the volume that was raised while it was
  // running.
  sound->StopSounds();
  const int64_t later = Now();
  Step();
  EXPECT_FLOAT_EQ(Left(later), kLobby);
}

TEST_F(SoundManagerTest, TheSoundSwitchSilencesTheMixAndIsKeptInThePreferences) {
  sound->PlayBacksound("lobby");
  sound->SetSoundOn(false);
  // The default of -1 tells a stored 0 from a key that was never written.
  EXPECT_EQ(engine::Preferences::GetInt(SoundManager::kSoundSwitchKey, -1), 0);
  EXPECT_FALSE(sound->soundOn());
  sound->PlaySound("coin");  // does not start at all
  const int64_t off = Now();
  StepFrames(3);
  EXPECT_EQ(FirstSoundingFrame(mix.samples(), off), -1);
  sound->SetSoundOn(true);
  const int64_t on = Now();
  Step();
  EXPECT_FLOAT_EQ(Left(on), kLobby) << "the background is heard again, the coin is not";

  // A script can only store a text; "0" is off as well.
  engine::Preferences::SetString(SoundManager::kSoundSwitchKey, "0");
  // The preference is read again on each query, so a change made past SetSoundOn counts too.
  EXPECT_FALSE(sound->soundOn());
  engine::Preferences::SetString(SoundManager::kSoundSwitchKey, "1");
  EXPECT_TRUE(sound->soundOn());
}

TEST_F(SoundManagerTest, AManagerStartedWithTheSwitchOffIsSilent) {
  // The fixture's manager started with the switch on, so it has to go before the key is set and a
  // new one is added.
  engine::Object::DestroyImmediate(host);
  engine::Preferences::SetInt(SoundManager::kSoundSwitchKey, 0);
  host = engine::SceneObject::Create("GameManager");
  sound = host->AddComponent<SoundManager>();
  sound->PlayBacksound("lobby");
  const int64_t at = Now();
  Step();
  EXPECT_EQ(FirstSoundingFrame(mix.samples(), at), -1);
}

TEST_F(SoundManagerTest, WhatTheManagerStartedEndsWithIt) {
  sound->PlayBacksound("lobby");
  sound->PlaySound("coin");
  EXPECT_EQ(AudioMixer::Current()->voiceCount(), 2u);
  engine::Object::DestroyImmediate(host);
  // Both voices are gone at once, without a frame in between.
  EXPECT_EQ(AudioMixer::Current()->voiceCount(), 0u);
}

TEST_F(SoundManagerTest, ScriptsPlayWithVolumesAndReadTheSwitch) {
  engine::RegisterUiComponents();  // a state's classes are made from the registered types
  auto* lua = Facade::Instance().AddManager<LuaManager>(ManagerName::Lua);
  // A second manager beside the fixture's; the script gets this one, registered under its name in
  // the facade.
  Facade::Instance().AddManager<SoundManager>(ManagerName::Sound);
  engine::LogCapture log;
  // A failed assert makes DoString return false, and the last log line is then shown. The volume
  // 0.25 is exact as a float, so Lua can compare it with ==.
  EXPECT_TRUE(lua->state()->DoString(R"(
    local s = Managers.GetSoundManager()
    assert(s.soundOn == true)
    s:SetBacksoundVolume(0.25)
    s:PlayBacksound("lobby")
    assert(s.currentBacksound == "lobby" and s.backsoundVolume == 0.25)
    s:PlaySound("coin", 0.5)
    s:PlaySound("coin")
    s:StopSounds()
    s:SetSoundOn(false)
    assert(s.soundOn == false)
    s:SetSoundOn(true)
  )")) << (log.texts().empty() ? "" : log.texts().back());
  EXPECT_TRUE(log.Contains("SoundManager: sound off"));
}

}  // namespace
