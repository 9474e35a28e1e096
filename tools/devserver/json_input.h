#pragma once
// The development server's JSON inputs (fixtures, greetings, published
// payloads): reading a file, and the parser's complaint as one short line.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace devtools {

// "syntax error while parsing value - ..." (the exception's "[json...] " tag dropped).
std::string JsonErrorReason(const nlohmann::json::exception& e);

// Nullopt for JSON text, else the reason it is not.
std::optional<std::string> JsonSyntaxError(std::string_view text);

// The whole file; false and "cannot read the file: REASON" when it cannot be read.
bool ReadFileText(const std::string& path, std::string* text, std::string* why);

}  // namespace devtools
