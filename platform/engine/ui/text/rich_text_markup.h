#pragma once
// Rich-text tags of a text: <b>, <i>, <size=N>, <color=#rrggbb[aa]>,
// <color=name> and, for labels that ask for them, <link="id"> (or
// <link=id>), <sup> (a third of the size), <voffset=N> (raised by N; may
// stay open to the end of the tag around it) and the single tag <space=N>
// (N more advance); N in points or, with "em", in the font size in force
// outside <sup>. A tag counts only when it is closed by its own closing
// tag (<space> needs none); an unknown, malformed, unclosed or unopened tag
// is plain text. Tags nest; the innermost size, colour and offset win.
// A <space> is a character of its own: white space of its given width.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/ui/text/font_style.h"

namespace engine {

// The character a <space> tag stands for (beyond Unicode).
inline constexpr char32_t kSpaceTagChar = 0x110000;

// The codepoint of UTF-8 text at byte `i`, moving `i` past it; a
// malformed byte reads as U+FFFD and moves `i` by one.
inline char32_t ReadUtf8(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  const int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  char32_t c = extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
  bool ok = extra > 0 && i + static_cast<size_t>(extra) < s.size();
  for (int k = 1; ok && k <= extra; ++k) {
    const auto n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((n >> 6) != 2) ok = false;
    else c = (c << 6) | (n & 0x3F);
  }
  if (!ok) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(extra) + 1;
  return c;
}

// Codepoints of UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);
void DecodeUtf8(std::string_view text, std::u32string& out);
void AppendUtf8(char32_t codepoint, std::string& out);
inline bool IsWhiteSpace(char32_t c) {
  if (c > 0x20 && c < 0x85) return false;  // the common case first
  if (c == kSpaceTagChar) return true;
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct StyledChar {
  char32_t codepoint = 0;
  int sourceIndex = 0;  // codepoint index in the text
  int size = 0;         // font size before the scale factor
  FontStyle style = FontStyle::Normal;
  bool hasColor = false;
  Color32 color{};
  int link = -1;  // index into MarkupResult::links
  float rise = 0;   // points above the baseline
  float space = 0;  // points of advance of a <space> tag
};


struct MarkupLink {
  std::string id;
  std::string text;  // the characters inside the tag, tags removed
};

struct MarkupResult {
  std::vector<StyledChar> chars;  // tags left out
  std::vector<MarkupLink> links;
  int sourceLength = 0;  // codepoints
};

struct MarkupOptions {
  bool richText = true;
  bool labelTags = false;
  int size = 14;
  FontStyle style = FontStyle::Normal;
};

void ParseMarkup(const std::u32string& text, const MarkupOptions& options, MarkupResult& out);

// "red", "#ff000080", ...; nullopt when it names no colour.
std::optional<Color32> ParseMarkupColor(std::string_view value);

}  // namespace engine
