/*
 * Turns the bytes of an audio file into a clip, choosing the decoder by the leading magic. Ogg
 * data is served to libvorbisfile from memory through read, seek and tell callbacks that share one
 * cursor. The decoder hands back blocks of separate channels, which are interleaved into a growing
 * buffer under a size limit and copied into a clip at the end. Everything else goes to the WAVE
 * reader.
 */
#include "engine/assets/audio_decoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "engine/assets/asset_limits.h"

namespace engine {
namespace {

// libvorbisfile reads the bytes in memory through these callbacks.
struct MemoryFile {
  // A view, not a copy: the caller's bytes must outlive the decoding. `at` stays between 0 and
  // bytes.size(), which Read relies on when it subtracts.
  std::string_view bytes;
  size_t at = 0;
};

size_t Read(void* out, size_t size, size_t count, void* user) {
  auto* f = static_cast<MemoryFile*>(user);
  if (size == 0) return 0;
  // Hands out whole items only, and 0 at the end of the data, which the library takes as end of
  // file.
  const size_t n = std::min(count, (f->bytes.size() - f->at) / size);
  std::memcpy(out, f->bytes.data() + f->at, n * size);
  f->at += n * size;
  return n;
}

int Seek(void* user, ogg_int64_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(user);
  const auto size = static_cast<ogg_int64_t>(f->bytes.size());
  const ogg_int64_t base = whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->at) : whence == SEEK_END ? size : 0;
  // Past either end is refused rather than wrapped.
  if ((offset > 0 && base > size - offset) || (offset < 0 && base + offset < 0)) return -1;
  // Reached only when the target lies within 0..size. With 100 bytes and the cursor at 90, moving
  // on by 20 fails the test above (90 > 80) and leaves the cursor at 90; moving by 10 puts it at
  // the end, where reads give 0.
  f->at = static_cast<size_t>(base + offset);
  return 0;
}

long Tell(void* user) { return static_cast<long>(static_cast<MemoryFile*>(user)->at); }

const char* ReasonOf(int code) {
  switch (code) {
    case OV_ENOTVORBIS: return "not Vorbis audio";
    case OV_EBADHEADER: return "bad Vorbis headers";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EREAD: return "cannot be read";
    case OV_EFAULT: return "the decoder failed";
    case OV_EBADLINK: return "damaged audio data";
    case OV_EINVAL: return "headers cannot be read";
    default: return "cannot be decoded";
  }
}

bool StartsWith(std::string_view bytes, std::string_view magic) { return bytes.substr(0, magic.size()) == magic; }

}  // namespace

std::shared_ptr<AudioClip> DecodeOggVorbis(std::string_view bytes, std::string name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = "Ogg Vorbis '" + name + "': " + why;
    return nullptr;
  };
  if (!StartsWith(bytes, "OggS")) return fail("not an Ogg file");
  MemoryFile file{bytes};
  OggVorbis_File vf;
  // There is no close callback, because `file` lives on this stack frame and has nothing to
  // release.
  const ov_callbacks callbacks{Read, Seek, nullptr, Tell};
  if (const int opened = ov_open_callbacks(&file, &vf, nullptr, 0, callbacks); opened < 0)
    return fail(ReasonOf(opened));  // the library has cleared `vf`
  // Declared only after a successful open, so each return below clears the decoder once. `file` is
  // declared before it and therefore outlives it.
  struct Closer {
    OggVorbis_File* vf;
    ~Closer() { ov_clear(vf); }
  } closer{&vf};
  const vorbis_info* info = ov_info(&vf, -1);
  if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > INT_MAX)
    return fail("no channels or no sample rate");
  const int channels = info->channels;
  const int rate = static_cast<int>(info->rate);

  // Decoded in blocks: the length in the headers is not to be trusted.
  const uint64_t maxFloats = AssetLimits::Current().maxZipEntryBytes / sizeof(float);
  std::vector<float> data;
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    // Returns frames per channel, at most 4096 and often fewer, so the loop runs until 0 marks the
    // end. `link` tells which of several chained streams the block came from.
    const long got = ov_read_float(&vf, &pcm, 4096, &link);
    if (got == 0) break;
    if (got == OV_HOLE) continue;  // a gap in the data: what follows still plays
    if (got < 0) return fail(ReasonOf(static_cast<int>(got)));
    // Chained streams may each have their own format, but a clip has one channel count and one
    // rate, so every block is compared with the first stream's.
    const vorbis_info* now = ov_info(&vf, link);
    if (!now || now->channels != channels || now->rate != info->rate)
      return fail("its streams change the channel count or the sample rate");
    const size_t n = static_cast<size_t>(got) * static_cast<size_t>(channels);
    // Checked before the buffer grows, so a small file with a very long decoded length stops at
    // the limit instead of after the allocation.
    if (data.size() + n > maxFloats)
      return fail("decodes to more than " + std::to_string(maxFloats * sizeof(float)) + " bytes");
    const size_t at = data.size();
    data.resize(at + n);
    // The library gives one array per channel. In stereo, frame 1 of the left channel goes to at +
    // 2 and of the right channel to at + 3.
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) data[at + static_cast<size_t>(i) * channels + c] = pcm[c][i];
  }
  const size_t frames = data.size() / static_cast<size_t>(channels);
  if (frames > static_cast<size_t>(INT_MAX)) return fail("too many samples");
  auto clip = AudioClip::Create(std::move(name), static_cast<int>(frames), channels, rate);
  if (!clip) return fail("cannot be made");
  // The clip was made with exactly this many frames, so the whole buffer fits.
  clip->SetData(data, 0);
  return clip;
}

// Data without the Ogg magic is left to the WAVE reader, so unknown formats fail with that
// reader's message.
std::shared_ptr<AudioClip> DecodeAudioClip(std::string_view bytes, std::string name, std::string* error) {
  if (StartsWith(bytes, "OggS")) return DecodeOggVorbis(bytes, std::move(name), error);
  return AudioClip::FromWav(bytes, std::move(name), error);
}

}  // namespace engine
