#pragma once
// Helpers of the sound tests: clips of known samples, and where a mix
// (interleaved stereo) first sounds.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_types.h"

namespace testsupport {

// A clip of `frames` frames whose every sample is `value`.
inline std::shared_ptr<engine::AudioClip> ConstantClip(const std::string& name, int frames, float value,
                                                       int channels = 1, int rate = 48000) {
  auto clip = engine::AudioClip::Create(name, frames, channels, rate);
  std::vector<float> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels), value);
  clip->SetData(samples, 0);
  return clip;
}

// The first frame of an interleaved stereo mix that is not silent, or -1.
inline int64_t FirstSoundingFrame(const std::vector<float>& stereo, int64_t from = 0) {
  for (size_t i = static_cast<size_t>(from) * 2; i < stereo.size(); ++i)
    if (std::fabs(stereo[i]) > 1e-6f) return static_cast<int64_t>(i / 2);
  return -1;
}

}  // namespace testsupport
