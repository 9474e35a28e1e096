#pragma once
// Audio files to clips: RIFF WAVE through the engine's own reader
// (AudioClip::FromWav), Ogg Vorbis through libvorbisfile. The kind is told by
// the file's first bytes, not its name, so a download without a telling
// URL decodes too.
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_types.h"

namespace engine {

// Null and an error naming the clip and what is wrong on bad data. Decoded
// Ogg Vorbis may take at most AssetLimits' zip entry size as floats: a
// small file must not unpack into gigabytes.
std::shared_ptr<AudioClip> DecodeAudioClip(std::string_view bytes, std::string name, std::string* error);
std::shared_ptr<AudioClip> DecodeOggVorbis(std::string_view bytes, std::string name, std::string* error);

}  // namespace engine
