/*
 * Holds process-wide helpers for fuzz targets: the log capture and the folder are function
 * statics, made once and shared by later inputs, and failed checks end in Fail.
 */
#include "support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/log.h"

namespace fuzz {

std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view input) {
  const size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return {input, {}};
  // Only the first NUL cuts: "a\0b\0c" gives "a" and "b\0c". Both views point into the input.
  return {input.substr(0, nul), input.substr(nul + 1)};
}

void CheckLogLines() {
  static engine::LogCapture* capture = new engine::LogCapture(true);  // lives to the end
  for (const auto& entry : capture->entries())
    if (entry.text.find_first_of("\r\n") != std::string::npos) Fail("a log entry spans lines: " + entry.text);
  capture->Clear();
}

const std::string& TempFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "appcradle-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Fail("cannot make a temporary folder");
    // atexit takes a plain function pointer, so the lambda cannot capture; the static, built
    // before registration, outlives the handler.
    static std::string removeAtExit = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(removeAtExit, ignored);
    });
    return pattern;
  }();
  return folder;
}

void Fail(std::string_view what) {
  std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace fuzz
