/*
 * Checks the WAV decoder and encoder of AudioClip on files assembled in memory. The first two
 * tests are tables: each row builds a byte string from the chunk helpers and states either the
 * decoded floats or the error text. The third goes the other way: it fills a clip, encodes it at
 * three bit depths, decodes the result, then reads past the clip's end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "asset_test_util.h"
#include "engine/assets/asset_types.h"

namespace {

using namespace std::string_literals;
using assettest::Chunk;
using assettest::Fmt;
using assettest::Riff;
using assettest::U16;
using assettest::U32;
using engine::AudioClip;

// Copies the bit pattern instead of converting the value: 0.25f becomes 0x3E800000, which U32
// writes low byte first, as a WAV file stores it.
std::string Float32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return U32(u);
}

struct GoodCase {
  const char* label;
  std::string wav;
  int channels, frequency;
  std::vector<float> samples;  // interleaved
};

TEST(AudioClipWav, DecodesSampleFormatsToFloats) {
  // Signed samples are divided by 2^(bits - 1); 8-bit ones are unsigned around 128, so 0x40 gives
  // (64 - 128) / 128 = -0.5. The 24-bit bytes 00 00 c0 are 0xc00000, or -4194304 / 8388608 = -0.5.
  // In the last row, 6 bytes hold one 4-byte frame and 2 bytes over.
  const std::vector<GoodCase> cases = {
      {"8-bit mono",
       Riff(Fmt(1, 1, 8000, 8) + Chunk("data", "\x00\x80\xff\x40"s)),
       1,
       8000,
       {-1.f, 0.f, 127 / 128.f, -0.5f}},
      {"16-bit stereo",
       Riff(Fmt(1, 2, 44100, 16) + Chunk("data", U16(0x4000) + U16(0x8000) + U16(0x7fff) + U16(0))),
       2,
       44100,
       {0.5f, -1.f, 32767 / 32768.f, 0.f}},
      {"24-bit mono",
       Riff(Fmt(1, 1, 48000, 24) + Chunk("data", std::string("\x00\x00\xc0\x00\x00\x40", 6))),
       1,
       48000,
       {-0.5f, 0.5f}},
      {"32-bit float stereo",
       Riff(Fmt(3, 2, 22050, 32) + Chunk("data", Float32(0.25f) + Float32(-0.75f))),
       2,
       22050,
       {0.25f, -0.75f}},
      // Unknown chunks (odd-sized, padded) before and after the parts we read.
      {"extra chunks",
       Riff(Chunk("LIST", "abc") + Fmt(1, 1, 8000, 16) + Chunk("fact", "\x01\x00\x00\x00"s) +
            Chunk("data", U16(0x2000)) + Chunk("id3 ", "x")),
       1,
       8000,
       {0.25f}},
      {"partial last frame dropped",
       Riff(Fmt(1, 2, 8000, 16) + Chunk("data", U16(0x4000) + U16(0x4000) + U16(1))),
       2,
       8000,
       {0.5f, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    auto clip = AudioClip::FromWav(c.wav, "clip", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.frequency);
    // The clip counts samples per channel, so 4 interleaved stereo values make 2.
    EXPECT_EQ(clip->samples(), static_cast<int>(c.samples.size()) / c.channels);
    EXPECT_FLOAT_EQ(clip->length(), static_cast<float>(clip->samples()) / c.frequency);
    EXPECT_EQ(clip->data(), c.samples);
  }
}

TEST(AudioClipWav, BadDataNamesWhatIsWrong) {
  const std::string fmt16 = Fmt(1, 1, 8000, 16);
  struct BadCase {
    std::string wav, error;
  };
  // The truncated row writes its 'data' chunk by hand because Chunk would declare the true size,
  // 4. The last row bypasses Fmt for the same reason: Fmt would compute a block align of 2 * 16 /
  // 8 = 4.
  const std::vector<BadCase> cases = {
      {"", "not a RIFF file"},
      {"RIFF\x04\x00\x00\x00WAVX"s, "not a WAVE file (RIFF type 'WAVX')"},
      {Riff(Chunk("data", "ab")), "no 'fmt ' chunk"},
      {Riff(fmt16), "no 'data' chunk"},
      {Riff(fmt16 + "data" + U32(100) + "abcd"), "chunk 'data' is truncated (declares 100 bytes, 4 present)"},
      {Riff(Chunk("fmt ", "short")), "'fmt ' chunk too short (5 bytes)"},
      {Riff(Fmt(2, 1, 8000, 4) + Chunk("data", "ab")), "unsupported format tag 2"},
      {Riff(Fmt(1, 1, 8000, 12) + Chunk("data", "ab")), "unsupported PCM sample size 12 bits"},
      {Riff(Fmt(3, 1, 8000, 16) + Chunk("data", "ab")), "unsupported float sample size 16 bits"},
      {Riff(Fmt(1, 0, 8000, 16) + Chunk("data", "ab")), "0 channels"},
      {Riff(Fmt(1, 1, 0, 16) + Chunk("data", "ab")), "bad sample rate 0"},
      {Riff(Chunk("fmt ", U16(1) + U16(2) + U32(8000) + U32(32000) + U16(2) + U16(16)) + Chunk("data", "ab")),
       "block align 2 does not match 2 channels of 16 bits"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(AudioClip::FromWav(c.wav, "coin", &error)) << c.error;
    EXPECT_EQ(error, "WAV 'coin': " + c.error);
  }
}

TEST(AudioClipWav, EncodedClipsDecodeBack) {
  auto clip = AudioClip::Create("tone", 3, 2, 16000);
  ASSERT_TRUE(clip);
  std::vector<float> samples = {0.5f, -0.5f, 0.f, 1.f, -1.f, 0.25f};
  ASSERT_TRUE(clip->SetData(samples, 0));
  for (int bits : {8, 16, 32}) {
    auto back = AudioClip::FromWav(clip->EncodeToWav(bits), "back", nullptr);
    ASSERT_TRUE(back) << bits;
    ASSERT_EQ(back->data().size(), samples.size());
    // One 8-bit step is 1/128, about 0.008, and 1.f can come back no higher than 127/128, hence
    // the wider tolerance.
    for (size_t i = 0; i < samples.size(); ++i) EXPECT_NEAR(back->data()[i], samples[i], bits == 8 ? 0.01 : 1e-4);
  }
  // Offset 2 of 3 leaves one stereo frame; the 9s show that the rest of the buffer is overwritten
  // with zeros.
  std::vector<float> tail(4, 9.f);
  EXPECT_TRUE(clip->GetData(tail, 2));
  EXPECT_EQ(tail, (std::vector<float>{-1.f, 0.25f, 0.f, 0.f}));
  EXPECT_FALSE(clip->GetData(tail, 4));
  EXPECT_FALSE(AudioClip::Create("bad", 1, 0, 8000));
}

}  // namespace
