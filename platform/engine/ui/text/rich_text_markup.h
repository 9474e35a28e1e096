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
  Rgba8 color{};
  int link = -1;    // index into MarkupResult::links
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
std::optional<Rgba8> ParseMarkupColor(std::string_view value);

}  // namespace engine
