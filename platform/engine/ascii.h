#pragma once
// ASCII case helpers for names, headers and paths (not for display text).
#include <string>
#include <string_view>

namespace engine {

std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

}  // namespace engine
