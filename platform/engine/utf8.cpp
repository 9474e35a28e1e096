/*
 * Converts text between UTF-8 and code points, and checks, repairs and counts it. The loops walk
 * the bytes with Next or SequenceLength from the header, both of which need a position below the
 * size, hence the loop conditions. Next moves on by at least one byte even over broken input, so
 * the loops end.
 */
#include "engine/utf8.h"

namespace engine::utf8 {

std::u32string Decode(std::string_view s) {
  std::u32string out;
  Decode(s, out);
  return out;
}

void Decode(std::string_view s, std::u32string& out) {
  // Written in place, cut to size at the end.
  out.resize(s.size());
  // One slot per byte is enough, as each Next uses at least one byte and yields one code point.
  char32_t* o = out.data();
  for (size_t i = 0; i < s.size();) *o++ = Next(s, i);
  out.resize(static_cast<size_t>(o - out.data()));
}

void Append(char32_t c, std::string& out) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // U+20AC becomes E2 82 AC: the top 4 bits, then two groups of 6.
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool IsValid(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const size_t length = SequenceLength(s, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string ToValid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const size_t length = SequenceLength(bytes, i);
    if (length == 0) {
      // The UTF-8 bytes of U+FFFD. One bad byte becomes three, so the output can outgrow the
      // reserve.
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(bytes.substr(i, length));
      i += length;
    }
  }
  return out;
}

size_t CountCodePoints(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++n) Next(s, i);
  return n;
}

size_t OffsetOf(std::string_view s, size_t index) {
  size_t i = 0;
  for (size_t n = 0; n < index && i < s.size(); ++n) Next(s, i);
  return i;
}

}  // namespace engine::utf8
