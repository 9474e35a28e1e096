// The audio device sink: without a device it is one line and nothing
// else; with one (SDL's silent "dummy" device here) it queues what it is
// given, never more than a short stretch ahead of the device.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "window/audio_device_sink.h"

namespace {

// Points SDL at one audio driver for the test's length.
class AudioDriver {
 public:
  explicit AudioDriver(const char* name) {
    if (const char* old = std::getenv("SDL_AUDIODRIVER")) had_ = true, old_ = old;
    setenv("SDL_AUDIODRIVER", name, 1);
  }
  ~AudioDriver() {
    if (had_) setenv("SDL_AUDIODRIVER", old_.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace

TEST(AudioDeviceSinkTest, NoDeviceIsOneLine) {
  AudioDriver none("no-such-driver");
  std::string error;
  EXPECT_FALSE(window::AudioDeviceSink::Open(48000, 2, &error));
  EXPECT_EQ(error.rfind("no audio device, the sound is not played (", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(AudioDeviceSinkTest, QueuesNoMoreThanAShortStretch) {
  AudioDriver dummy("dummy");
  std::string error;
  auto sink = window::AudioDeviceSink::Open(48000, 2, &error);
  ASSERT_TRUE(sink) << error;
  const std::vector<float> second(48000 * 2, 0.25f);  // a second of sound, far more than the queue holds
  sink->Write(std::span<const float>(second.data(), 4800 * 2));
  sink->Write(second);
  sink->Write(second);
  EXPECT_LE(sink->queuedSeconds(48000, 2), 0.25 + 1e-9);
  EXPECT_GT(sink->queuedSeconds(48000, 2), 0);
}
