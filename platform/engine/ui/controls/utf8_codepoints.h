#pragma once
// Code points of UTF-8 text, for editing by character. Invalid bytes are
// read as one character each (U+FFFD), so broken input is still cut and
// counted somewhere rather than never.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::Utf8 {

// The code point at `*pos`, which moves past it. `*pos` must be < size.
char32_t Next(std::string_view s, size_t* pos);
void Append(std::string& out, char32_t c);
size_t CountCodePoints(std::string_view s);
// The byte offset of the code point numbered `index` (the size when past the end).
size_t OffsetOf(std::string_view s, size_t index);

}  // namespace engine::Utf8
