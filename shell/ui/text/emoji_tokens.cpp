#include "shell/ui/text/emoji_tokens.h"

#include <array>
#include <cstdint>

#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layout.h"
#include "engine/utf8.h"

namespace shell {
namespace {

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (char32_t c : engine::utf8::Decode(utf8)) AppendUtf16(c, out);
  return out;
}

void AppendUtf16AsUtf8(std::u16string_view units, std::string& out) {
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;  // half a pair: the decoder's stand-in for what it could not read
    engine::utf8::Append(c, out);
  }
}

bool IsAsciiLetterOrDigit(unsigned char c) {
  return static_cast<unsigned>(c - '0') < 10u || static_cast<unsigned>((c | 0x20) - 'a') < 26u;
}

}  // namespace

std::string ReplaceEmojiWithTokens(std::string_view text, const EmojiTable& table) {
  const std::u16string units = ToUtf16(text);
  const std::u16string_view all(units);
  std::string out;
  out.reserve(text.size());
  size_t runStart = 0;  // units kept as they are since the last token
  for (size_t p = 0; p < all.size();) {
    const std::string* token = nullptr;
    size_t length = 0;
    for (size_t tryLength : {size_t{4}, size_t{2}, size_t{1}}) {
      if (all.size() - p < tryLength) continue;
      if ((token = table.TokenFor(all.substr(p, tryLength)))) {
        length = tryLength;
        break;
      }
    }
    if (!token) {
      ++p;
      continue;
    }
    AppendUtf16AsUtf8(all.substr(runStart, p - runStart), out);
    out += *token;
    p += length;
    runStart = p;
  }
  AppendUtf16AsUtf8(all.substr(runStart), out);
  return out;
}

int ReadEmojiToken(std::string_view text, size_t start, const EmojiTable& table, const EmojiInfo** info) {
  if (start >= text.size() || text[start] != '[') return 0;
  // Letters and digits up to the first "]": anything else before it is no token.
  size_t close = start + 1;
  while (close < text.size() && IsAsciiLetterOrDigit(static_cast<unsigned char>(text[close]))) ++close;
  if (close == text.size() || text[close] != ']' || close == start + 1) return 0;
  const EmojiInfo* found = table.Find(text.substr(start, close + 1 - start));
  if (!found) return 0;
  if (info) *info = found;
  return static_cast<int>(close + 1 - start);
}

namespace {

// 1 for an ASCII character the layout draws (not white space), else 0.
constexpr std::array<uint8_t, 128> kAsciiGlyph = [] {
  std::array<uint8_t, 128> t{};
  for (int c = 0; c < 128; ++c) t[static_cast<size_t>(c)] = !(c == ' ' || (c >= 9 && c <= 13));
  return t;
}();

// Non-white characters of an ASCII run, or -1 when the run is not all ASCII.
int CountAsciiGlyphs(std::string_view run) {
  unsigned high = 0;
  int glyphs = 0;
  for (char ch : run) {
    const auto b = static_cast<unsigned char>(ch);
    high |= b;
    glyphs += kAsciiGlyph[b & 0x7F];
  }
  return high & 0x80 ? -1 : glyphs;
}

}  // namespace

void BuildEmojiVisibleIndex(std::string_view text, std::span<const engine::TextCharacterInfo> characters,
                            const EmojiTable& table, std::vector<EmojiAt>& out) {
  out.clear();
  // The layout took characters as tags only where the text has a "<".
  const bool mayHaveTags = text.find('<') != std::string_view::npos;
  const size_t shown = characters.size();
  int k = 0;
  // p: the character (codepoint) at byte i.
  for (size_t i = 0, p = 0; i < text.size() && p < shown;) {
    if (!mayHaveTags) {
      // Up to the next "[" in one go when it is all ASCII (and all shown).
      const size_t next = std::min(text.find('[', i), text.size());
      if (next > i && next - i <= shown - p) {
        if (const int glyphs = CountAsciiGlyphs(text.substr(i, next - i)); glyphs >= 0) {
          k += glyphs;
          p += next - i;
          i = next;
          continue;
        }
      }
    }
    if (mayHaveTags && characters[p].line < 0) {
      engine::utf8::Next(text, i);
      ++p;
      continue;
    }
    const EmojiInfo* info = nullptr;
    if (text[i] == '[') {
      if (const int length = ReadEmojiToken(text, i, table, &info)) {
        EmojiAt at{k, *info};
        at.info.len = length;
        out.push_back(at);
        k += length;
        i += static_cast<size_t>(length);
        p += static_cast<size_t>(length);
        continue;
      }
    }
    if (!engine::IsWhiteSpace(engine::utf8::Next(text, i))) ++k;
    ++p;
  }
}

}  // namespace shell
