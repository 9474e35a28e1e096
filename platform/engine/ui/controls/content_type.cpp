/*
 * Decides, one typed character at a time, what may be inserted into a field's text, and which
 * types are shown masked. Validate refuses control characters, then applies the type's rule, which
 * may look at the existing text and the caret's neighbours. The text already there is neither
 * changed nor checked again.
 */
#include "engine/ui/controls/content_type.h"

#include "engine/utf8.h"

namespace engine::ContentRules {

namespace {

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// Letters beyond ASCII are not classified headless: any non-ASCII
// character that is not a space or a control counts as one.
bool IsLetter(char32_t c) { return IsAsciiLetter(c) || (c >= 0xC0 && c != 0xD7 && c != 0xF7); }
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// The code point before `caret`, or 0 at the start.
char32_t Before(std::string_view text, size_t caret) {
  if (caret == 0) return 0;
  // The caret counts code points but the text is UTF-8, so it becomes a byte offset first: caret 1
  // in "éa" is byte 2.
  size_t pos = utf8::OffsetOf(text, caret - 1);
  return pos < text.size() ? utf8::Next(text, pos) : 0;
}

char32_t At(std::string_view text, size_t caret) {
  size_t pos = utf8::OffsetOf(text, caret);
  return pos < text.size() ? utf8::Next(text, pos) : 0;
}

char32_t Name(std::string_view text, size_t caret, char32_t c) {
  const char32_t prev = Before(text, caret);
  const char32_t next = At(text, caret);
  if (IsLetter(c)) {
    const bool wordStart = prev == 0 || prev == U' ';
    if (wordStart && c >= U'a' && c <= U'z') return c - U'a' + U'A';
    // A capital after an apostrophe is kept, so "O'B" can be typed, while an "N" after "An"
    // becomes "n". Case changes for ASCII letters alone.
    if (!wordStart && c >= U'A' && c <= U'Z' && prev != U'\'') return c - U'A' + U'a';
    return c;
  }
  if (c == U' ' || c == U'\'') {
    // Only between letters: never first, never doubled.
    if (prev == 0 || prev == U' ' || prev == U'\'' || next == U' ' || next == U'\'') return 0;
    // One apostrophe in the whole text, not one per word.
    if (c == U'\'' && Contains(text, '\'')) return 0;
    return c;
  }
  return 0;
}

char32_t Email(std::string_view text, size_t caret, char32_t c) {
  if (IsAsciiLetter(c) || IsDigit(c)) return c;
  if (c == U'@') return Contains(text, '@') ? 0 : c;
  // Both neighbours count: "a.b" refuses a dot at carets 1 and 2.
  if (c == U'.') return Before(text, caret) == U'.' || At(text, caret) == U'.' ? 0 : c;
  static constexpr std::string_view kAllowed = "!#$%&'*+-/=?^_`{|}~";
  // The range test must come first: the cast could cut a larger code point down to an allowed
  // byte, as U+0121 to "!".
  return c < 0x80 && Contains(kAllowed, static_cast<char>(c)) ? c : 0;
}

}  // namespace

char32_t Validate(ContentType type, std::string_view text, size_t caret, char32_t c) {
  if (c == 0 || IsControl(c)) return 0;
  switch (type) {
    case ContentType::Standard:
    case ContentType::Password: return c;
    case ContentType::Pin: return IsDigit(c) ? c : 0;
    case ContentType::IntegerNumber:
    case ContentType::DecimalNumber:
      // Nothing may go before the minus: a 3 typed at the start of "-5" would give "3-5".
      if (IsDigit(c)) return (caret == 0 && Contains(text, '-')) ? 0 : c;
      if (c == U'-') return caret == 0 && !Contains(text, '-') ? c : 0;
      if (c == U'.' && type == ContentType::DecimalNumber)
        return Contains(text, '.') || (caret == 0 && Contains(text, '-')) ? 0 : c;
      return 0;
    case ContentType::Alphanumeric: return IsAsciiLetter(c) || IsDigit(c) ? c : 0;
    case ContentType::Name: return Name(text, caret, c);
    case ContentType::EmailAddress: return Email(text, caret, c);
  }
  return 0;
}

bool Masked(ContentType type) { return type == ContentType::Password || type == ContentType::Pin; }

}  // namespace engine::ContentRules
