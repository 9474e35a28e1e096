/*
 * Reads input files whole and reduces JSON parser exceptions to a short reason that callers put
 * into their own messages.
 */
#include "tools/devserver/json_input.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace devtools {

std::string JsonErrorReason(const nlohmann::json::exception& e) {
  std::string what = e.what();
  // Cuts after the first "] "; a message without one is kept whole.
  if (size_t at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
  return what;
}

std::optional<std::string> JsonSyntaxError(std::string_view text) {
  try {
    const auto parsed = nlohmann::json::parse(text);
    (void)parsed;
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) {  // parse errors and numbers beyond a double
    return JsonErrorReason(e);
  }
}

bool ReadFileText(const std::string& path, std::string* text, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  std::ostringstream out;
  // An empty file sets failbit on out, yet the result is still true with an empty text.
  out << in.rdbuf();
  *text = out.str();
  return true;
}

}  // namespace devtools
