// --audio-out: what a run sounds like, written to a WAV file from its first
// frame to its last. A sound that starts in a frame begins at that frame's
// sample offset: on the frame clock of --fast, frame N starts at sample
// N x 800 (48000 a second, 60 frames a second).
//
// Each trigger below makes the coin sound in a frame of its own choosing
// and says which one ("coin at frame N"); a new way of playing the coin (an
// animation's hit frame) is one more row.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/app_runner.h"
#include "app_test_settings.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "shell/common/util.h"
#include "support/audio_probe.h"
#include "support/test_player.h"

namespace {

const char* kScene = R"({"objects": [
  {"name": "Main", "components": [{"type": "Main"}]},
  {"name": "GameManager"},
  {"name": "Canvas", "ui": true, "components": [{"type": "Canvas"}]},
  {"name": "Boss", "components": [{"type": "VHAniController"}]}
]})";

constexpr int kCoinFrames = 2400;  // 50 ms
constexpr float kCoin = 0.5f;
constexpr int64_t kSamplesPerFrame = 48000 / 60;

class AudioOutTest : public ::testing::Test {
 protected:
  AudioOutTest() {
    std::string files;
    for (auto [entry, text] : std::vector<std::pair<std::string, std::string>>{
             {"lua/64/Main.lua", "function Main() end\n"},
             {"lua/64/Logic/Game.lua", "Game = {}\nfunction Game.OnInitOK() end\n"},
             {"lua/64/Logic/WebRequest.lua", "WebRequest = {}\n"}}) {
      root.Write("package/assets/" + entry, text);
      files += entry + "|" + shell::Util::md5(text) + "\n";
    }
    root.Write("package/assets/files.txt", files);
    root.Write("package/settings.json", apptest::kSettings);
    root.Write("package/scenes/VesperholdScene.json", kScene);
    root.Write("package/Resources/sfx/coin.wav",
               testsupport::ConstantClip("coin", kCoinFrames, kCoin)->EncodeToWav(16));
  }
  int Run(const std::string& script, const std::string& audioOut) {
    const std::string path = root.Write("bot.lua", script);
    err.str("");
    return app::Run({"--package", root.str() + "/package", "--data", root.str() + "/data", "--update", "skip",
                     "--fast", "--seconds", "30", "--script", path, "--audio-out", audioOut},
                    {"", root.str(), false, false}, out, err);
  }
  // The frame a trigger said it played the coin in, or -1.
  int64_t CoinFrame() const {
    for (const auto& text : log.texts())
      if (text.rfind("coin at frame ", 0) == 0) return std::stoll(text.substr(14));
    return -1;
  }

  testsupport::TempDir root;
  engine::LogCapture log;
  std::ostringstream out, err;
};

TEST_F(AudioOutTest, TheCoinStartsAtTheSampleOffsetOfTheFrameThatPlayedIt) {
  struct Trigger {
    const char* label;
    const char* lua;
  };
  const Trigger triggers[] = {
      {"a script plays it by path", R"lua(
        Automation.WaitFrames(7)
        Managers.GetSoundManager():PlaySound("sfx/coin")
        print("coin at frame " .. Time.frameCount)
      )lua"},
      {"by its plain name, as an animation's playSound(\"sfx/coin\") asks", R"lua(
        Automation.WaitSeconds(0.5)
        Managers.GetSoundManager():PlaySound("coin")
        print("coin at frame " .. Time.frameCount)
      )lua"},
      {"by an animation's frame event: the message playSound(\"sfx/coin\") to its controller", R"lua(
        Automation.WaitFrames(13)
        SceneObject.Find("Boss"):SendMessage("playSound", "sfx/coin")
        print("coin at frame " .. Time.frameCount)
      )lua"},
  };
  for (const Trigger& trigger : triggers) {
    SCOPED_TRACE(trigger.label);
    log.Clear();
    const std::string wav = root.str() + "/out/" + std::to_string(&trigger - triggers) + ".wav";
    ASSERT_EQ(Run(std::string(trigger.lua) + "\nAutomation.WaitFrames(10)\n", wav), 0) << err.str();
    const int64_t frame = CoinFrame();
    ASSERT_GT(frame, 0) << "the trigger did not say when it played the coin";

    std::string error;
    auto mix = engine::AudioClip::FromWav(root.Read(wav.substr(root.str().size() + 1)), "mix", &error);
    ASSERT_TRUE(mix) << error;
    EXPECT_EQ(mix->frequency(), 48000);
    EXPECT_EQ(mix->channels(), 2);
    const int64_t start = frame * kSamplesPerFrame;
    EXPECT_EQ(testsupport::FirstSoundingFrame(mix->data()), start);
    ASSERT_GE(mix->samples(), start + kCoinFrames) << "the run's mix ends before the coin does";
    EXPECT_FLOAT_EQ(mix->data()[static_cast<size_t>(start) * 2], kCoin);
    EXPECT_FLOAT_EQ(mix->data()[static_cast<size_t>(start + kCoinFrames - 1) * 2 + 1], kCoin);
    EXPECT_EQ(testsupport::FirstSoundingFrame(mix->data(), start + kCoinFrames), -1);
    // The mix lasts as long as the run: its last frame is a whole frame's samples.
    EXPECT_EQ(mix->samples() % kSamplesPerFrame, 0);
  }
}

TEST_F(AudioOutTest, AFileThatCannotBeMadeStopsTheRunAtOnce) {
  root.Write("taken", "a file, not a folder");
  const std::string wav = root.str() + "/taken/mix.wav";
  EXPECT_EQ(Run("error('the run started')", wav), 2);
  EXPECT_EQ(err.str(), "appcradle: --audio-out: the sound cannot be written to " + wav + ": Not a directory\n");
}

}  // namespace
