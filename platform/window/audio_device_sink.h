#pragma once
// The mixer's frames on the default audio device (SDL audio), queued as
// they are mixed. Frames mixed faster than the device plays them (a --fast
// run) are dropped past a short queue instead of piling up.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/audio_sink.h"

namespace window {

class AudioDeviceSink final : public engine::AudioSink {
 public:
  // Null and `error` (one line) when there is no audio device.
  static std::unique_ptr<AudioDeviceSink> Open(int sampleRate, int channels, std::string* error);
  ~AudioDeviceSink() override;
  AudioDeviceSink(const AudioDeviceSink&) = delete;
  AudioDeviceSink& operator=(const AudioDeviceSink&) = delete;

  void Write(std::span<const float> interleaved) override;
  // What waits in the device's queue.
  double queuedSeconds(int sampleRate, int channels) const;

 private:
  AudioDeviceSink() = default;
  uint32_t device_ = 0;
  uint32_t maxQueuedBytes_ = 0;
};

}  // namespace window
