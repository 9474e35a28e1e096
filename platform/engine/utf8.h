#pragma once
// The one UTF-8 reader of every layer. Only well-formed UTF-8 counts: the
// shortest form of a code point up to U+10FFFF that is not a surrogate. Any
// other byte reads as one U+FFFD, so broken input is still cut, counted and
// shown somewhere rather than never, and an overlong form never passes for
// the character it imitates.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The byte length of the well-formed sequence that starts at `pos` (1 to 4),
// or 0 when the byte there starts none. `pos` must be below the size.
inline size_t SequenceLength(std::string_view s, size_t pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) return 1;
  // The lead byte fixes the length and the range of the second byte, which
  // rules out overlong forms, surrogates and values past U+10FFFF.
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (s.size() - pos < length) return 0;
  const auto second = static_cast<unsigned char>(s[pos + 1]);
  if (second < low || second > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((static_cast<unsigned char>(s[pos + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// The code point at `pos`, moving `pos` past it (by one byte for U+FFFD
// read from a byte that starts no sequence). `pos` must be below the size.
inline char32_t Next(std::string_view s, size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  const size_t length = SequenceLength(s, pos);
  if (length == 0) {
    ++pos;
    return kReplacement;
  }
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3F);
  pos += length;
  return c;
}

// Code points of the text (never more than its bytes).
std::u32string Decode(std::string_view s);
void Decode(std::string_view s, std::u32string& out);
// Appends the encoding of `c`; a value past U+10FFFF or a surrogate is
// written as U+FFFD.
void Append(char32_t c, std::string& out);
bool IsValid(std::string_view s);
// `bytes` as UTF-8 text: each byte that belongs to no well-formed sequence
// becomes U+FFFD.
std::string ToValid(std::string_view bytes);
size_t CountCodePoints(std::string_view s);
// The byte offset of the code point numbered `index` (the size when past the end).
size_t OffsetOf(std::string_view s, size_t index);

}  // namespace engine::utf8
