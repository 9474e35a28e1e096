/*
 * Plays interleaved float samples on SDL's default output device through SDL's own queue. Open
 * fixes the format and a byte limit, Write adds blocks while they fit under it, and the device
 * drains them.
 */
#include "window/audio_device_sink.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <cstdarg>

namespace window {
namespace {
// ALSA prints its own lines for every device it probes and misses; the one
// line the sink logs says it all.
extern "C" void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

// What may wait in the device's queue, in seconds.
constexpr double kMaxQueuedSeconds = 0.25;

std::unique_ptr<AudioDeviceSink> AudioDeviceSink::Open(int sampleRate, int channels, std::string* error) {
  snd_lib_error_set_handler(QuietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("no audio device, the sound is not played (") + SDL_GetError() + ")";
    return nullptr;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = sampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 1024;
  // The last 0 allows no format changes, so SDL converts for the hardware and byte counts based on
  // the requested rate and channels hold.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    *error = std::string("no audio device, the sound is not played (") + SDL_GetError() + ")";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  std::unique_ptr<AudioDeviceSink> sink(new AudioDeviceSink());
  sink->device_ = device;
  // For 48000 Hz stereo: 0.25 * 48000 * 2 * 4 = 96000 bytes.
  sink->maxQueuedBytes_ = static_cast<uint32_t>(kMaxQueuedSeconds * sampleRate * channels * sizeof(float));
  // SDL opens a device paused; without this the queue would never drain.
  SDL_PauseAudioDevice(device, 0);
  return sink;
}

AudioDeviceSink::~AudioDeviceSink() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Pass the values given to Open, or the bytes convert to a wrong duration.
double AudioDeviceSink::queuedSeconds(int sampleRate, int channels) const {
  return static_cast<double>(SDL_GetQueuedAudioSize(device_)) / (sampleRate * channels * sizeof(float));
}

void AudioDeviceSink::Write(std::span<const float> interleaved) {
  const size_t bytes = interleaved.size_bytes();
  // A block that does not fit is dropped whole, without waiting: at 92000 of 96000 bytes, 4096
  // more are refused.
  if (bytes == 0 || SDL_GetQueuedAudioSize(device_) + bytes > maxQueuedBytes_) return;
  SDL_QueueAudio(device_, interleaved.data(), static_cast<Uint32>(bytes));
}

}  // namespace window
