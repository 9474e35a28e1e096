#pragma once
// What every fuzz target shares: the input as text, a quiet log whose lines
// are checked after each input, and a private temporary folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

// The input cut at the first NUL byte: the part before it and the rest, so
// one input can feed two parsers (the rest empty when there is no NUL).
std::pair<std::string_view, std::string_view> SplitAtNul(std::string_view input);

// Installs a silent log capture on first use. Log lines are behaviour: every
// line an input made must be one line (no CR or LF inside); otherwise the
// target aborts, which the fuzzer reports as a crash. Clears the capture.
void CheckLogLines();

// A folder of this process below the system's temporary folder, removed at exit.
const std::string& TempFolder();

// Aborts with `what` on stderr: an invariant the parser promised does not hold.
[[noreturn]] void Fail(std::string_view what);

}  // namespace fuzz
