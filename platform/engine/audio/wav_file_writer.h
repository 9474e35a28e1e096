#pragma once
// A sink that writes the mix to a 16-bit PCM WAV file as it comes (the
// header's sizes are filled in on Close), so a long run keeps no samples in
// memory. Samples beyond -1..1 are clipped. A file would pass the format's
// 4 GiB limit after about six hours: what comes after that is dropped, said
// once in the log.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_sink.h"

namespace engine {

class WavFileWriter final : public AudioSink {
 public:
  // Null and an error naming the file when it cannot be created.
  static std::unique_ptr<WavFileWriter> Create(const std::string& path, int sampleRate, int channels,
                                               std::string* error);
  ~WavFileWriter() override;  // closes, logging a failure that Close did not report

  void Write(std::span<const float> interleaved) override;
  // Completes the header and closes the file; false and an error naming the
  // file when anything could not be written.
  bool Close(std::string* error);
  const std::string& path() const { return path_; }

 private:
  WavFileWriter(std::string path, std::FILE* file, int sampleRate, int channels);
  void Fail(const std::string& why);

  std::string path_;
  std::FILE* file_;
  int sampleRate_, channels_;
  uint64_t dataBytes_ = 0;
  bool full_ = false;
  std::string failure_;
  std::vector<unsigned char> block_;
};

}  // namespace engine
