/*
 * Keeps audio as interleaved floats and converts it from and to RIFF WAVE bytes. Reading walks the
 * chunk list once to find the format and the samples, checks the format fields, and only then
 * builds a clip and scales each sample to float; a failed check gives null and a message. Writing
 * goes the other way, from the float buffer to a fixed 44-byte header and one data chunk. Both
 * directions go through small little-endian helpers. Lengths and offsets count frames, while the
 * buffer holds frames times channels values.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/assets/asset_types.h"

namespace engine {
namespace {

// Assembled byte by byte, so the result depends neither on the host's byte order nor on alignment.
// The caller must know that two bytes are there.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const unsigned char* p) {
  // Each byte is widened to unsigned before the shift: a top byte of 0x80 or more shifted by 24 as
  // an int would reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Writes the low 16 bits of `v` and drops the rest, low byte first. PutU32 builds on it:
// 0x12345678 comes out as 78 56 34 12.
void PutU16(std::string& s, uint32_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xffff);
  PutU16(s, v >> 16);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// Makes a four-byte id fit for an error message: bytes outside printable ASCII become '?', since
// damaged files can hold anything here.
std::string ChunkName(const unsigned char* p) {
  std::string id(reinterpret_cast<const char*>(p), 4);
  for (char& c : id)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
  return id;
}

}  // namespace

// Out-of-range arguments are raised to the nearest usable value instead of being refused. The
// buffer size is computed from the members already corrected, so data_ has to stay declared after
// samples_ and channels_.
AudioClip::AudioClip(std::string name, int lengthSamples, int channels, int frequency)
    : Object(std::move(name)),
      channels_(std::max(channels, 1)),
      frequency_(std::max(frequency, 1)),
      samples_(std::max(lengthSamples, 0)),
      data_(static_cast<size_t>(samples_) * static_cast<size_t>(channels_), 0.f) {}

// Refuses what the constructor would quietly correct, so a caller can tell bad arguments from a
// valid empty clip. A length of 0 is allowed.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
  if (channels <= 0 || frequency <= 0 || lengthSamples < 0) return nullptr;
  return std::make_shared<AudioClip>(std::move(name), lengthSamples, channels, frequency);
}

// `bytes` is only read during the call, as the samples are converted into the clip's own buffer.
// The size in the RIFF header is not looked at; the real length of `bytes` sets the bounds.
std::shared_ptr<AudioClip> AudioClip::FromWav(std::string_view bytes, std::string name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
    if (error) *error = "WAV '" + name + "': " + why;
    return nullptr;
  };
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t size = bytes.size();
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0) return fail("not a RIFF file");
  if (std::memcmp(b + 8, "WAVE", 4) != 0) return fail("not a WAVE file (RIFF type '" + ChunkName(b + 8) + "')");

  const unsigned char* fmt = nullptr;
  size_t fmtSize = 0;
  const unsigned char* data = nullptr;
  size_t dataSize = 0;
  size_t offset = 12;
  // Each round needs a whole 8-byte chunk header. A shorter tail ends the walk without an error.
  while (offset + 8 <= size) {
    const unsigned char* header = b + offset;
    size_t chunkSize = U32(header + 4);
    size_t body = offset + 8;
    // Written as a subtraction because `body` is at most `size` here, so it cannot wrap, whereas
    // adding a huge declared size to `body` could where size_t is 32 bits.
    if (chunkSize > size - body) {
      if (fmt && data) break;  // trailing junk after everything we need
      return fail("chunk '" + ChunkName(header) + "' is truncated (declares " + std::to_string(chunkSize) + " bytes, " +
                  std::to_string(size - body) + " present)");
    }
    // The first chunk of each kind counts and later ones are passed over, as are chunks of other
    // kinds. The two may come in either order, so nothing is interpreted until the walk is done.
    if (std::memcmp(header, "fmt ", 4) == 0 && !fmt) {
      fmt = b + body;
      fmtSize = chunkSize;
    } else if (std::memcmp(header, "data", 4) == 0 && !data) {
      data = b + body;
      dataSize = chunkSize;
    }
    // A chunk at offset 12 with 5 bytes has its body at 20, and the next header is at 20 + 5 + 1 =
    // 26.
    offset = body + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }
  if (!fmt) return fail("no 'fmt ' chunk");
  if (fmtSize < 16) return fail("'fmt ' chunk too short (" + std::to_string(fmtSize) + " bytes)");
  if (!data) return fail("no 'data' chunk");

  uint16_t format = U16(fmt);
  const int channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  const int blockAlign = U16(fmt + 12);
  const int bits = U16(fmt + 14);
  if (format == kFormatExtensible) {
    // The extensible layout puts the 16-byte GUID at offset 24, hence 40 bytes. The tag read from
    // it replaces the outer one and goes through the same checks below.
    if (fmtSize < 40) return fail("'fmt ' chunk too short for WAVE_FORMAT_EXTENSIBLE");
    format = U16(fmt + 24);  // first two bytes of the sub-format GUID
  }
  if (format != kFormatPcm && format != kFormatFloat) return fail("unsupported format tag " + std::to_string(format));
  if (channels == 0) return fail("0 channels");
  // The clip stores its frequency as an int, so a larger rate would not survive the cast.
  if (rate == 0 || rate > static_cast<uint32_t>(INT_MAX)) return fail("bad sample rate " + std::to_string(rate));
  if (format == kFormatPcm && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return fail("unsupported PCM sample size " + std::to_string(bits) + " bits");
  if (format == kFormatFloat && bits != 32 && bits != 64)
    return fail("unsupported float sample size " + std::to_string(bits) + " bits");
  const int bytesPerSample = bits / 8;
  // Stereo at 16 bits must give 2 * 2 = 4. With the checks above this also proves blockAlign is
  // not zero before it is used as a divisor, and that the sample loop's stride matches the file's.
  if (blockAlign != channels * bytesPerSample)
    return fail("block align " + std::to_string(blockAlign) + " does not match " + std::to_string(channels) +
                " channels of " + std::to_string(bits) + " bits");

  const size_t frames = dataSize / static_cast<size_t>(blockAlign);  // a partial last frame is dropped
  if (frames > static_cast<size_t>(INT_MAX)) return fail("too many samples");
  auto clip = std::make_shared<AudioClip>(std::move(name), static_cast<int>(frames), channels, static_cast<int>(rate));
  // The constructor has sized the buffer to frames * channels, exactly the count written below.
  // File samples are interleaved too, so they are converted in order.
  float* out = clip->data_.data();
  const size_t count = frames * static_cast<size_t>(channels);
  const unsigned char* p = data;
  for (size_t i = 0; i < count; ++i, p += bytesPerSample) {
    float v = 0;
    if (format == kFormatFloat) {
      if (bits == 32) {
        uint32_t u = U32(p);
        float f;
        std::memcpy(&f, &u, 4);
        v = f;
      } else {
        uint64_t u = static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32);
        double d;
        std::memcpy(&d, &u, 8);
        v = static_cast<float>(d);
      }
    } else if (bits == 8) {
      // 8-bit WAVE samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
      // becomes 127/128.
      v = (static_cast<int>(p[0]) - 128) / 128.f;
    } else if (bits == 16) {
      v = static_cast<int16_t>(U16(p)) / 32768.f;
    } else if (bits == 24) {
      // The three bytes go into the top of a 32-bit word, so the sample's sign lands in the word's
      // sign bit and the shift back by 8 extends it. FF FF FF becomes 0xFFFFFF00, then -1.
      int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                       static_cast<uint32_t>(p[2]) << 24) >>
                  8;
      v = s / 8388608.f;
    } else {
      // Divided as a double because a float cannot hold every 32-bit integer; rounding happens
      // once, in the final cast.
      v = static_cast<float>(static_cast<int32_t>(U32(p)) / 2147483648.0);
    }
    out[i] = v;
  }
  return clip;
}

// An offset equal to samples() is valid and gives silence. What the clip cannot supply is zeroed:
// with 10 stereo frames, offset 8 and room for 6 values, start is 16, 4 values are copied and 2
// are set to 0.
bool AudioClip::GetData(std::span<float> out, int offsetSamples) const {
  if (offsetSamples < 0 || offsetSamples > samples_) return false;
  size_t start = static_cast<size_t>(offsetSamples) * channels_;
  size_t n = std::min(out.size(), data_.size() - start);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), n, out.begin());
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(n), out.end(), 0.f);
  return true;
}

// The clip keeps its length: input beyond its end is dropped, and the call still returns true.
// Samples the input does not reach keep their values.
bool AudioClip::SetData(std::span<const float> in, int offsetSamples) {
  if (offsetSamples < 0 || offsetSamples > samples_) return false;
  size_t start = static_cast<size_t>(offsetSamples) * channels_;
  size_t n = std::min(in.size(), data_.size() - start);
  std::copy_n(in.begin(), n, data_.begin() + static_cast<std::ptrdiff_t>(start));
  return true;
}

std::string AudioClip::EncodeToWav(int bitsPerSample) const {
  // Other depths fall back to 16 bits, so asking for 24 gives a 16-bit file.
  if (bitsPerSample != 8 && bitsPerSample != 16 && bitsPerSample != 32) bitsPerSample = 16;
  const bool isFloat = bitsPerSample == 32;
  const uint32_t bytesPerSample = static_cast<uint32_t>(bitsPerSample / 8);
  const uint32_t dataSize = static_cast<uint32_t>(data_.size()) * bytesPerSample;
  std::string s;
  s.reserve(44 + dataSize + 1);
  s += "RIFF";
  // Counts everything after this field: "WAVE", the 24-byte fmt chunk, the data header, the
  // samples and the pad byte. One mono 8-bit sample gives 4 + 24 + 8 + 1 + 1 = 38, in a file of 46
  // bytes.
  PutU32(s, 4 + 24 + 8 + dataSize + (dataSize & 1));
  s += "WAVEfmt ";
  PutU32(s, 16);
  PutU16(s, isFloat ? kFormatFloat : kFormatPcm);
  PutU16(s, static_cast<uint32_t>(channels_));
  PutU32(s, static_cast<uint32_t>(frequency_));
  PutU32(s, static_cast<uint32_t>(frequency_) * static_cast<uint32_t>(channels_) * bytesPerSample);
  PutU16(s, static_cast<uint32_t>(channels_) * bytesPerSample);
  PutU16(s, static_cast<uint32_t>(bitsPerSample));
  s += "data";
  PutU32(s, dataSize);
  for (float v : data_) {
    float c = std::clamp(v, -1.f, 1.f);
    if (isFloat) {
      // Float files take the sample's bits as they are, without the clamp used for the integer
      // formats.
      uint32_t u;
      std::memcpy(&u, &v, 4);
      PutU32(s, u);
    } else if (bitsPerSample == 16) {
      // -1 maps to -32768, but +1 would give 32768, one more than an int16_t holds, so the top is
      // cut to 32767.
      PutU16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::min(c * 32768.f, 32767.f)))));
    } else {
      // Shifted to the unsigned range: -1 gives 0, 0 gives 128, and +1 would give 256 and is cut
      // to 255.
      s.push_back(static_cast<char>(static_cast<uint8_t>(std::lround(std::min(c * 128.f + 128.f, 255.f)))));
    }
  }
  // The pad byte is counted in the RIFF size but not in the data chunk's own size.
  if (dataSize & 1) s.push_back('\0');
  return s;
}

}  // namespace engine
