/*
 * Decodes and encodes UTF-8 one code point at a time. Counting and offset lookup both step with
 * Next, so they agree on what one character is, broken bytes included.
 */
#include "engine/ui/controls/utf8_codepoints.h"

namespace engine::Utf8 {

char32_t Next(std::string_view s, size_t* pos) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(*pos);
  size_t extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++*pos;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  }
  // A lead byte that matched no pattern leaves extra at 0 and fails here, as does a sequence cut
  // off by the end of the text. For C3 A9, c starts as 3, and the loop makes it (3 << 6) | 0x29 =
  // 0xE9.
  bool whole = extra != 0 && *pos + extra < s.size();
  for (size_t k = 1; whole && k <= extra; ++k) {
    const unsigned char b = byte(*pos + k);
    whole = (b & 0xC0) == 0x80;
    c = (c << 6) | (b & 0x3F);
  }
  if (!whole) {
    // Skips only the lead byte, so the bytes after it are read again on their own and a valid
    // character among them is not lost.
    ++*pos;
    return U'\uFFFD';
  }
  *pos += extra + 1;
  return c;
}

void Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Recurses once at most, since U+FFFD takes the three-byte branch.
    Append(out, U'\uFFFD');
  }
}

size_t CountCodePoints(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) Next(s, &i);
  return n;
}

size_t OffsetOf(std::string_view s, size_t index) {
  size_t i = 0;
  for (size_t n = 0; n < index && i < s.size(); ++n) Next(s, &i);
  return i;
}

}  // namespace engine::Utf8
