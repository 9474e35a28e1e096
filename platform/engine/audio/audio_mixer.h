#pragma once
// The engine's software mixer: the clips that play, each at its own volume,
// summed into 48 kHz stereo frames on the engine clock. At the start of
// every frame (FramePhase::Transfers, before anything else) it mixes up to
// that frame's time, so a sound started during a frame begins exactly at
// that frame's sample offset (round(time * 48000)) and a run on the frame
// clock or a test's manual clock mixes the same samples every time.
//
// A clip of another rate is resampled linearly, mono reaches both sides,
// channels past the second are left out. Without a sink the voices still
// move on, but nothing is mixed.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/frame_service.h"

namespace engine {

class AudioClip;
class AudioSink;

class AudioMixer final : public FrameService {
 public:
  static constexpr int kSampleRate = 48000;
  static constexpr int kChannels = 2;
  using VoiceId = uint64_t;  // 0 is no voice

  // The running Player's mixer; null without a Player or when it was made
  // without the frame services that offer it (UiFrameServices).
  static AudioMixer* Current();
  // The first frame of the mix at engine time `seconds` since the Player started.
  static int64_t FrameAt(double seconds);

  // Starts `clip` at the current position; 0 for an empty or missing clip.
  // `volume` is clamped to 0..1.
  VoiceId Play(std::shared_ptr<const AudioClip> clip, float volume = 1, bool loop = false);
  void Stop(VoiceId voice);
  void StopAll();
  void SetVolume(VoiceId voice, float volume);
  bool IsPlaying(VoiceId voice) const;
  size_t voiceCount() const { return voices_.size(); }

  // Scales the whole mix (0 silences it; the voices go on).
  void SetMasterVolume(float volume);
  float masterVolume() const { return master_; }

  // Sinks are not owned; remove one before it goes.
  void AddSink(AudioSink* sink);
  void RemoveSink(AudioSink* sink);

  // Frames mixed so far.
  int64_t position() const { return position_; }
  // Mixes up to frame `frame` (nothing when already there).
  void AdvanceTo(int64_t frame);

  void RunPhase() override;

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<const AudioClip> clip;
    float volume;
    bool loop;
    int64_t index = 0;      // source frame
    int64_t remainder = 0;  // toward the next source frame, in kSampleRate parts of its rate
  };
  static float Clamp01(float v);
  void CatchUp();
  void Mix(std::span<float> out, int64_t frames);
  static bool MixVoice(Voice& voice, float gain, float* out, int64_t frames);
  static bool Skip(Voice& voice, int64_t frames);

  std::vector<Voice> voices_;
  std::vector<AudioSink*> sinks_;
  std::vector<AudioSink*> writing_;  // the sinks of the block being written
  std::vector<float> buffer_;
  VoiceId nextId_ = 1;
  int64_t position_ = 0;
  float master_ = 1;
};

}  // namespace engine
