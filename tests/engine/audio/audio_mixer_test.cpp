// The mixer: clips summed into 48 kHz stereo on the engine clock, a sound
// started in a frame beginning at that frame's sample offset.
#include "engine/audio/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/audio_sink.h"
#include "support/audio_probe.h"
#include "support/test_player.h"

namespace {

using engine::AudioCapture;
using engine::AudioClip;
using engine::AudioMixer;
using testsupport::ConstantClip;
using testsupport::FirstSoundingFrame;

class AudioMixerTest : public testsupport::PlayerTest {
 protected:
  AudioMixerTest() : mixer(*AudioMixer::Current()) { mixer.AddSink(&capture); }
  ~AudioMixerTest() override { mixer.RemoveSink(&capture); }

  // Left and right of output frame `frame`.
  float Left(int64_t frame) const { return capture.samples().at(static_cast<size_t>(frame) * 2); }
  float Right(int64_t frame) const { return capture.samples().at(static_cast<size_t>(frame) * 2 + 1); }
  int64_t Frames() const { return static_cast<int64_t>(capture.samples().size() / 2); }

  AudioMixer& mixer;
  AudioCapture capture;
};

TEST_F(AudioMixerTest, ASoundStartedInAFrameBeginsAtThatFramesSampleOffset) {
  struct Case {
    const char* label;
    float dt;
    int framesBefore;
  };
  const Case cases[] = {
      {"60 frames a second", 1.f / 60.f, 5},  // 800 samples a frame
      {"30 frames a second", 1.f / 30.f, 3},
      {"uneven frames", 0.0123f, 7},
      {"the first frame", 1.f / 60.f, 1},
  };
  auto coin = ConstantClip("coin", 100, 0.5f);
  int64_t from = Frames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    StepFrames(c.framesBefore, c.dt);
    const int64_t expected = AudioMixer::FrameAt(player().time().realTimeSinceStart);
    mixer.Play(coin);
    StepFrames(2, c.dt);
    EXPECT_EQ(FirstSoundingFrame(capture.samples(), from), expected);
    EXPECT_EQ(FirstSoundingFrame(capture.samples(), expected + 100), -1) << "the coin sounds longer than it is";
    from = Frames();
  }
  // The mix is as long as the run: one sample frame per 1/48000 s of it.
  EXPECT_EQ(Frames(), AudioMixer::FrameAt(player().time().realTimeSinceStart));
}

TEST_F(AudioMixerTest, ClipsOfTheMixersRateArePlayedSampleForSampleAtTheirVolume) {
  auto stereo = AudioClip::Create("stereo", 3, 2, 48000);
  const std::vector<float> samples = {0.5f, -0.25f, 0.125f, 1.f, -1.f, 0.75f};
  stereo->SetData(samples, 0);
  Step();
  const int64_t at = mixer.position();
  mixer.Play(stereo, 0.5f);
  mixer.Play(ConstantClip("mono", 2, 0.25f));  // mono reaches both sides
  Step();
  const float expected[][2] = {{0.25f + 0.25f, -0.125f + 0.25f}, {0.0625f + 0.25f, 0.5f + 0.25f}, {-0.5f, 0.375f}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(Left(at + i), expected[i][0]) << i;
    EXPECT_FLOAT_EQ(Right(at + i), expected[i][1]) << i;
  }
  EXPECT_EQ(Left(at + 3), 0.f);
  EXPECT_EQ(mixer.voiceCount(), 0u) << "ended clips leave the mix";
}

TEST_F(AudioMixerTest, AClipOfAnotherRateIsResampledLinearly) {
  // 24 kHz: each source frame lasts two output frames, the second halfway
  // to the next source frame (toward silence after the last).
  auto clip = AudioClip::Create("low", 3, 1, 24000);
  clip->SetData(std::vector<float>{0.f, 0.5f, 1.f}, 0);
  Step();
  const int64_t at = mixer.position();
  mixer.Play(clip);
  Step();
  const float expected[] = {0.f, 0.25f, 0.5f, 0.75f, 1.f, 0.5f, 0.f};
  for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(Left(at + i), expected[i]) << i;

  // 44.1 kHz: a second of it lasts a second of the mix.
  const int64_t start = mixer.position();
  mixer.Play(ConstantClip("cd", 44100, 0.5f, 2, 44100));
  StepFrames(61);
  EXPECT_FLOAT_EQ(Left(start), 0.5f);
  EXPECT_GT(Left(start + 47999), 0.f);
  EXPECT_EQ(Left(start + 48000), 0.f);
}

TEST_F(AudioMixerTest, ALoopWrapsAndEffectsSoundOverIt) {
  auto loop = AudioClip::Create("loop", 4, 1, 48000);
  loop->SetData(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}, 0);
  Step();
  const int64_t at = mixer.position();
  const auto background = mixer.Play(loop, 1, true);
  mixer.Play(ConstantClip("coin", 2, 0.5f));
  StepFrames(3);
  EXPECT_TRUE(mixer.IsPlaying(background));
  const float expected[] = {0.6f, 0.7f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(Left(at + i), expected[i]) << i;
  // Where the loop is, 3 frames of 800 later.
  const int64_t now = mixer.position();
  EXPECT_FLOAT_EQ(Left(now - 1), loop->data()[static_cast<size_t>((now - 1 - at) % 4)]);
}

TEST_F(AudioMixerTest, VolumesStopAndTheMasterVolume) {
  Step();
  const auto voice = mixer.Play(ConstantClip("long", 48000, 0.5f), 2.f);  // clamped to 1
  Step();
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 0.5f);
  mixer.SetVolume(voice, 0.5f);
  Step();
  EXPECT_FLOAT_EQ(Left(Frames() - 1), 0.25f);
  mixer.SetMasterVolume(0);
  Step();
  EXPECT_EQ(Left(Frames() - 1), 0.f);
  EXPECT_TRUE(mixer.IsPlaying(voice)) << "a silent mix goes on";
  mixer.SetMasterVolume(1);
  mixer.SetVolume(voice, std::numeric_limits<float>::quiet_NaN());  // reads as 0
  Step();
  EXPECT_EQ(Left(Frames() - 1), 0.f);
  mixer.Stop(voice);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ(mixer.Play(nullptr), 0u);
  EXPECT_EQ(mixer.Play(AudioClip::Create("empty", 0, 1, 48000)), 0u);
  EXPECT_FALSE(mixer.IsPlaying(0));
}

TEST_F(AudioMixerTest, WithoutASinkVoicesMoveOnAndEndOnTime) {
  mixer.RemoveSink(&capture);
  Step();
  const auto voice = mixer.Play(ConstantClip("half", 24000, 0.5f));  // half a second
  StepFrames(29);
  EXPECT_TRUE(mixer.IsPlaying(voice));
  StepFrames(1);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ(capture.samples().size(), 0u);
  EXPECT_EQ(mixer.position(), AudioMixer::FrameAt(player().time().realTimeSinceStart));
}

// A sink that takes itself out of the mix while it writes.
class OneShotSink final : public engine::AudioSink {
 public:
  void Write(std::span<const float> interleaved) override {
    written += interleaved.size();
    AudioMixer::Current()->RemoveSink(this);
  }
  size_t written = 0;
};

TEST_F(AudioMixerTest, ASinkMayLeaveWhileItWrites) {
  OneShotSink once;
  mixer.AddSink(&once);
  StepFrames(3);
  EXPECT_EQ(once.written, 800u * 2);
  EXPECT_EQ(Frames(), 3 * 800);
}

}  // namespace
