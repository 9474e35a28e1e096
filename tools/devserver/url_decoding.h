#pragma once
// Percent-decoding for the development server's paths, queries and forms.
#include <string>
#include <string_view>

namespace devtools {

// Percent escapes, and "+" for a space when `plusIsSpace` (forms). A broken
// escape stays as it is.
std::string UrlDecode(std::string_view text, bool plusIsSpace);

}  // namespace devtools
