#include "shell/ui/text/emoji_tokens.h"

#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layout.h"

namespace shell {
namespace {

std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (char32_t c : engine::DecodeUtf8(utf8)) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

void AppendUtf16AsUtf8(std::u16string_view units, std::string& out) {
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;  // half a pair: the decoder's stand-in for what it could not read
    engine::AppendUtf8(c, out);
  }
}

bool IsAsciiLetterOrDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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

int ReadEmojiToken(std::u32string_view text, size_t start, const EmojiTable& table, const EmojiInfo** info) {
  if (start >= text.size() || text[start] != U'[') return 0;
  // Letters and digits up to the first "]": anything else before it is no token.
  size_t close = start + 1;
  while (close < text.size() && IsAsciiLetterOrDigit(text[close])) ++close;
  if (close == text.size() || text[close] != U']' || close == start + 1) return 0;
  std::string token;
  for (size_t i = start; i <= close; ++i) token.push_back(static_cast<char>(text[i]));
  const EmojiInfo* found = table.Find(token);
  if (!found) return 0;
  if (info) *info = found;
  return static_cast<int>(token.size());
}

void BuildEmojiVisibleIndex(std::u32string_view text, std::span<const engine::TextCharacterInfo> characters,
                            const EmojiTable& table, std::vector<EmojiAt>& out) {
  out.clear();
  const size_t shown = std::min(text.size(), characters.size());
  int k = 0;
  for (size_t p = 0; p < shown;) {
    if (characters[p].line < 0) {  // markup
      ++p;
      continue;
    }
    const EmojiInfo* info = nullptr;
    if (text[p] == U'[') {
      if (const int length = ReadEmojiToken(text, p, table, &info)) {
        EmojiAt at{k, *info};
        at.info.len = length;
        out.push_back(at);
        k += length;
        p += static_cast<size_t>(length);
        continue;
      }
    }
    if (!engine::IsWhiteSpace(text[p])) ++k;
    ++p;
  }
}

}  // namespace shell
