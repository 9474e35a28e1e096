// An audio file from outside (a download, a bundle's clip): decoded as the
// asset readers do, WAV or Ogg Vorbis by its first bytes, then mixed, so the
// mixer meets whatever rate, channel count and length a file claims.
#include <string>

#include "engine/assets/audio_decoder.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_sink.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto clip = engine::DecodeAudioClip(fuzz::Text(data, size), "fuzz", &error);
  if (!clip) {
    if (error.empty() || error.find_first_of("\r\n") != std::string::npos)
      fuzz::Fail("a refused clip does not say why in one line: " + error);
  } else {
    if (clip->data().size() != static_cast<size_t>(clip->samples()) * static_cast<size_t>(clip->channels()))
      fuzz::Fail("the clip holds another number of samples than it says");
    engine::AudioMixer mixer;
    engine::AudioCapture capture;
    mixer.AddSink(&capture);
    mixer.Play(clip, 1, false);
    mixer.Play(clip, 0.5f, true);
    mixer.AdvanceTo(4096);
    if (capture.samples().size() != 4096 * engine::AudioMixer::kChannels) fuzz::Fail("the mix lost frames");
  }
  fuzz::CheckLogLines();
  return 0;
}
