#pragma once
// Where the mixer's frames go: a WAV file (--audio-out), an audio device, a
// test's capture. Frames are interleaved stereo floats at the mixer's rate,
// in the order they were mixed, without gaps.
#include <span>
#include <vector>

namespace engine {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  virtual void Write(std::span<const float> interleaved) = 0;
};

// Keeps every frame it is given, for tests and tools.
class AudioCapture final : public AudioSink {
 public:
  void Write(std::span<const float> interleaved) override {
    samples_.insert(samples_.end(), interleaved.begin(), interleaved.end());
  }
  const std::vector<float>& samples() const { return samples_; }

 private:
  std::vector<float> samples_;
};

}  // namespace engine
