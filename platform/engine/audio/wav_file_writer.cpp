/*
 * Streams interleaved float samples into a 16-bit PCM WAV file. Create writes a header with a data
 * size of zero, Write converts and appends blocks while counting their bytes, and Close seeks back
 * to put the final count in the header. The first failure is kept in failure_; it stops further
 * writing and is what Close reports.
 */
#include "engine/audio/wav_file_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "engine/log.h"

namespace engine {
namespace {

constexpr uint64_t kHeaderBytes = 44;
// The RIFF size field counts everything after its first 8 bytes.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

// Bytes are stored low end first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v & 0xff);
  p[1] = static_cast<unsigned char>((v >> 8) & 0xff);
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xffff);
  Put16(p + 2, v >> 16);
}

std::string Header(int sampleRate, int channels, uint32_t dataBytes) {
  unsigned char h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  // The sum fits 32 bits because Write keeps the data within kMaxDataBytes.
  Put32(h + 4, static_cast<uint32_t>(kHeaderBytes - 8 + dataBytes));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, static_cast<uint32_t>(channels));
  Put32(h + 24, static_cast<uint32_t>(sampleRate));
  // Bytes per second: 48000 Hz in stereo gives 48000 * 2 * 2 = 192000.
  Put32(h + 28, static_cast<uint32_t>(sampleRate * channels * 2));
  Put16(h + 32, static_cast<uint32_t>(channels * 2));
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
  return std::string(reinterpret_cast<const char*>(h), sizeof h);
}

}  // namespace

std::unique_ptr<WavFileWriter> WavFileWriter::Create(const std::string& path, int sampleRate, int channels,
                                                     std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const std::string header = Header(sampleRate, channels, 0);
  if (!file || std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    if (error) *error = "the sound cannot be written to " + path + ": " + std::strerror(errno);
    if (file) std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<WavFileWriter>(new WavFileWriter(path, file, sampleRate, channels));
}

WavFileWriter::WavFileWriter(std::string path, std::FILE* file, int sampleRate, int channels)
    : path_(std::move(path)), file_(file), sampleRate_(sampleRate), channels_(channels) {}

WavFileWriter::~WavFileWriter() {
  if (!file_) return;
  std::string error;
  if (!Close(&error)) Log::Error(error);
}

void WavFileWriter::Fail(const std::string& why) {
  // Keeps the first reason, since later errors tend to follow from it.
  if (failure_.empty()) failure_ = "the sound cannot be written to " + path_ + ": " + why;
}

void WavFileWriter::Write(std::span<const float> interleaved) {
  if (!file_ || !failure_.empty() || full_) return;
  size_t count = interleaved.size();
  // Room left in samples, rounded down to whole frames. With 10 bytes left in stereo, 10 / 2 = 5
  // samples, 5 / 2 * 2 = 4, so the file does not end in the middle of a frame.
  const uint64_t room = (kMaxDataBytes - dataBytes_) / 2 / static_cast<uint64_t>(channels_) *
                        static_cast<uint64_t>(channels_);
  if (count > room) {
    count = static_cast<size_t>(room);
    // Being full is not a failure: Close still completes the header and succeeds.
    full_ = true;
    Log::Warning("the sound file " + path_ + " reached the WAV size limit; the rest of the run is not in it");
  }
  block_.resize(count * 2);
  for (size_t i = 0; i < count; ++i) {
    const float c = std::clamp(interleaved[i], -1.f, 1.f);  // NaN stays NaN: lround below would be undefined
    // -1 maps to -32768 and 0.5 to 16384; 1 would give 32768, which int16_t cannot hold, hence the
    // cap. NaN is written as silence.
    const long v = std::isnan(c) ? 0 : std::lround(std::min(c * 32768.f, 32767.f));
    Put16(block_.data() + i * 2, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))));
  }
  if (count > 0 && std::fwrite(block_.data(), 1, block_.size(), file_) != block_.size()) {
    Fail(std::strerror(errno));
    return;
  }
  dataBytes_ += block_.size();
}

bool WavFileWriter::Close(std::string* error) {
  if (!file_) {
    if (error) *error = failure_;
    return failure_.empty();
  }
  const std::string header = Header(sampleRate_, channels_, static_cast<uint32_t>(dataBytes_));
  // After a failed write the header is left as it was, with a data size of zero.
  if (failure_.empty() &&
      (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file_) != header.size()))
    Fail(std::strerror(errno));
  // fclose flushes what is still buffered, so it can fail although each fwrite succeeded.
  if (std::fclose(file_) != 0) Fail(std::strerror(errno));
  // Cleared even on failure, because the stream may not be used after fclose; a second Close just
  // repeats the result.
  file_ = nullptr;
  if (error) *error = failure_;
  return failure_.empty();
}

}  // namespace engine
