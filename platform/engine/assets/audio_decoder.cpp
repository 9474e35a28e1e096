#include "engine/assets/audio_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/assets/asset_limits.h"

namespace engine {
namespace {

// libsndfile reads the bytes in memory through these callbacks.
struct MemoryFile {
  std::string_view bytes;
  sf_count_t at = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? size : 0;
  // Past either end is refused rather than wrapped.
  if ((offset > 0 && base > size - offset) || base + offset < 0) return -1;
  f->at = base + offset;
  return f->at;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(f->bytes.size());
  const sf_count_t n = std::clamp<sf_count_t>(size - f->at, 0, std::max<sf_count_t>(count, 0));
  if (n > 0) std::memcpy(out, f->bytes.data() + f->at, static_cast<size_t>(n));
  f->at += n;
  return n;
}

sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->at; }

bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

}  // namespace

std::shared_ptr<AudioClip> DecodeOggVorbis(std::string_view bytes, std::string name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = "Ogg Vorbis '" + name + "': " + why;
    return nullptr;
  };
  if (!StartsWith(bytes, "OggS")) return fail("not an Ogg file");
  MemoryFile file{bytes};
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (!sf) return fail(sf_strerror(nullptr));
  struct Closer {
    SNDFILE* sf;
    ~Closer() { sf_close(sf); }
  } closer{sf};
  if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_VORBIS) return fail("not Vorbis audio");
  if (info.channels <= 0 || info.samplerate <= 0) return fail("no channels or no sample rate");

  // Decoded in blocks: the frame count in the header is not to be trusted.
  const uint64_t maxFloats = AssetLimits::Current().maxZipEntryBytes / sizeof(float);
  const auto channels = static_cast<size_t>(info.channels);
  std::vector<float> data;
  std::vector<float> block(4096 * channels);
  for (;;) {
    const sf_count_t got = sf_readf_float(sf, block.data(), 4096);
    if (got <= 0) break;
    const size_t n = static_cast<size_t>(got) * channels;
    if (data.size() + n > maxFloats)
      return fail("decodes to more than " + std::to_string(maxFloats * sizeof(float)) + " bytes");
    data.insert(data.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
  if (sf_error(sf) != SF_ERR_NO_ERROR) return fail(sf_strerror(sf));
  const size_t frames = data.size() / channels;
  if (frames > static_cast<size_t>(INT_MAX)) return fail("too many samples");
  auto clip = AudioClip::Create(std::move(name), static_cast<int>(frames), info.channels, info.samplerate);
  if (!clip) return fail("cannot be made");
  clip->SetData(data, 0);
  return clip;
}

std::shared_ptr<AudioClip> DecodeAudioClip(std::string_view bytes, std::string name, std::string* error) {
  if (StartsWith(bytes, "OggS")) return DecodeOggVorbis(bytes, std::move(name), error);
  return AudioClip::FromWav(bytes, std::move(name), error);
}

}  // namespace engine
