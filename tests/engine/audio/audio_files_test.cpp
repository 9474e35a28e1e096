// Audio files in and out: Ogg Vorbis (libvorbisfile) held against what
// libsndfile encoded, the WAV reader and the --audio-out writer against
// libsndfile's own writing and reading of the same files.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/assets/asset_limits.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/audio_decoder.h"
#include "engine/audio/wav_file_writer.h"
#include "engine/log.h"
#include "support/test_player.h"

namespace {

using engine::AudioClip;

// Sends a two-tone stereo signal through files in both directions and compares samples. For
// decoding, libsndfile encodes the tones into a temporary folder and the file's bytes go to the
// engine's decoders. For writing, the engine's WAV writer makes the file and libsndfile reads it
// back, so neither side is checked against itself alone. Samples are interleaved floats
// throughout, left before right. The decode limit is shared state, so the test that lowers it puts
// the saved value back.
constexpr double kPi = 3.14159265358979323846;

// `frames` frames of a 440 Hz sine (left) and a 660 Hz one (right).
std::vector<float> Tones(int frames, int rate) {
  // Two values are pushed per frame, so 1000 frames give 2000 floats. The sides differ in pitch
  // and loudness, which makes swapped channels show up as a large error.
  std::vector<float> out;
  for (int i = 0; i < frames; ++i) {
    out.push_back(static_cast<float>(0.5 * std::sin(2 * kPi * 440 * i / rate)));
    out.push_back(static_cast<float>(0.25 * std::sin(2 * kPi * 660 * i / rate)));
  }
  return out;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened comes back as an
// empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes stereo `samples` with libsndfile in `format`; the file's bytes.
std::string WriteWithLibsndfile(const testsupport::TempDir& dir, const std::string& name,
                                const std::vector<float>& samples, int rate, int format) {
  const std::string path = (dir.path() / name).string();
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = format;
  SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_TRUE(sf) << sf_strerror(nullptr);
  if (!sf) return {};
  // The count is in frames, not floats: half the vector's size for two channels.
  sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
  // Closing completes the file, so it has to come before the bytes are read back.
  sf_close(sf);
  return ReadFile(path);
}

// Every sample libsndfile reads from the file at `path`.
std::vector<float> ReadWithLibsndfile(const std::string& path, SF_INFO* info) {
  // The caller passes a zeroed `info`, since libsndfile wants the format field 0 when it opens a
  // file for reading. On return it holds the rate, channels and frame count found in the file.
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, info);
  EXPECT_TRUE(sf) << sf_strerror(nullptr);
  if (!sf) return {};
  std::vector<float> samples(static_cast<size_t>(info->frames * info->channels));
  sf_readf_float(sf, samples.data(), info->frames);
  sf_close(sf);
  return samples;
}

TEST(AudioFiles, OggVorbisDecodesCloseToWhatWasEncoded) {
  testsupport::TempDir dir;
  const auto tones = Tones(22050, 44100);
  const std::string ogg = WriteWithLibsndfile(dir, "tones.ogg", tones, 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  std::string error;
  auto clip = engine::DecodeAudioClip(ogg, "tones", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->name, "tones");
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  // This has to stop the test on a mismatch, because the loop below indexes the clip by the length
  // of `tones`.
  ASSERT_EQ(clip->samples(), 22050);
  // Lossy, but the waveform is there: the error is small against the signal.
  double error2 = 0, signal2 = 0;
  for (size_t i = 0; i < tones.size(); ++i) {
    error2 += (clip->data()[i] - tones[i]) * (clip->data()[i] - tones[i]);
    signal2 += tones[i] * tones[i];
  }
  // The ratio compares energies: 0.01 allows an RMS error of a tenth of the signal's RMS.
  EXPECT_LT(error2 / signal2, 0.01);
  // The asset registry reads .ogg files as clips too.
  auto asset = engine::CreateAsset("AudioClip", "tones", ogg, &error);
  ASSERT_TRUE(asset) << error;
  EXPECT_TRUE(engine::AssetTypeReadsFile("AudioClip", "music/tones.ogg"));
}

TEST(AudioFiles, TheWavReaderReadsWhatLibsndfileWrote) {
  testsupport::TempDir dir;
  const auto tones = Tones(1000, 48000);
  for (int format : {SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_FLOAT}) {
    SCOPED_TRACE(format);
    // Each pass overwrites the same file, and the reference below is read from it.
    const std::string wav = WriteWithLibsndfile(dir, "tones.wav", tones, 48000, SF_FORMAT_WAV | format);
    std::string error;
    auto clip = engine::DecodeAudioClip(wav, "tones", &error);
    ASSERT_TRUE(clip) << error;
    SF_INFO info{};
    // The reference is what libsndfile reads back, not `tones`: rounding to 16 bits can move a
    // sample by about 1.5e-5, more than the 1e-6 allowed below.
    const auto reference = ReadWithLibsndfile((dir.path() / "tones.wav").string(), &info);
    ASSERT_EQ(clip->data().size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) ASSERT_NEAR(clip->data()[i], reference[i], 1e-6) << i;
  }
}

TEST(AudioFiles, BadOggDataNamesWhatIsWrong) {
  testsupport::TempDir dir;
  const std::string ogg =
      WriteWithLibsndfile(dir, "tones.ogg", Tones(4800, 48000), 48000, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const std::string opus =
      WriteWithLibsndfile(dir, "tones.opus", Tones(4800, 48000), 48000, SF_FORMAT_OGG | SF_FORMAT_OPUS);
  struct Case {
    const char* label;
    std::string bytes;
    std::string error;  // after "Ogg Vorbis 'coin': "; "" for any
  };
  const std::vector<Case> cases = {
      {"not Ogg", "RIFF....", "not an Ogg file"},
      {"only the page mark", "OggS", ""},
      {"cut after its headers", ogg.substr(0, 200), ""},
      {"Opus, not Vorbis", opus, "not Vorbis audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    EXPECT_FALSE(engine::DecodeOggVorbis(c.bytes, "coin", &error));
    // Finding the prefix with `rfind` at position 0 means that the message starts with it.
    EXPECT_EQ(error.rfind("Ogg Vorbis 'coin': ", 0), 0u) << error;
    if (!c.error.empty()) {
      EXPECT_EQ(error, "Ogg Vorbis 'coin': " + c.error);
    }
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }

  // A small file must not unpack past the limit.
  const engine::AssetLimits saved = engine::AssetLimits::Current();
  engine::AssetLimits small = saved;
  // The 4800 stereo frames would take 4800 * 2 * 4 = 38400 bytes as floats, well past the 16384
  // allowed here.
  small.maxZipEntryBytes = 4096 * 4;
  engine::AssetLimits::Set(small);
  std::string error;
  EXPECT_FALSE(engine::DecodeOggVorbis(ogg, "coin", &error));
  // Restored before the message is checked, so later tests run under the usual limit.
  engine::AssetLimits::Set(saved);
  EXPECT_EQ(error, "Ogg Vorbis 'coin': decodes to more than 16384 bytes");
}

TEST(AudioFiles, TheWavWriterWritesWhatLibsndfileReadsBack) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "mix.wav").string();
  std::string error;
  auto writer = engine::WavFileWriter::Create(path, 48000, 2, &error);
  ASSERT_TRUE(writer) << error;
  const std::vector<float> first = {0.5f, -0.5f, 1.5f, -2.f};  // past -1..1 is clipped
  // The NaN is expected to come back as silence.
  const std::vector<float> second = {0.25f, std::nanf(""), 1.f, -1.f};
  writer->Write(first);
  writer->Write(second);
  ASSERT_TRUE(writer->Close(&error)) << error;
  SF_INFO info{};
  const auto back = ReadWithLibsndfile(path, &info);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // 16-bit samples run from -32768 to 32767 and libsndfile divides them by 32768. So 1.5 and 1
  // both come back as 32767/32768, while -2 and -1 reach -1 exactly. The tolerance is far below
  // one step of about 3e-5, so each sample must land on the right step.
  const std::vector<float> expected = {0.5f, -0.5f, 32767 / 32768.f, -1.f, 0.25f, 0.f, 32767 / 32768.f, -1.f};
  ASSERT_EQ(back.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(back[i], expected[i], 1e-6) << i;
  // Our own reader agrees.
  auto clip = AudioClip::FromWav(ReadFile(path), "mix", &error);
  ASSERT_TRUE(clip) << error;
  EXPECT_EQ(clip->samples(), 4);
}

TEST(AudioFiles, AWavFileThatCannotBeMadeSaysWhere) {
  testsupport::TempDir dir;
  // The folder "missing" is not created, so opening the file fails and the system's reason ends
  // the message.
  const std::string path = (dir.path() / "missing" / "mix.wav").string();
  std::string error;
  EXPECT_FALSE(engine::WavFileWriter::Create(path, 48000, 2, &error));
  EXPECT_EQ(error, "the sound cannot be written to " + path + ": No such file or directory");
}

}  // namespace
