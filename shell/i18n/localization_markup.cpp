/*
 * Finds placeholders and ruby groups in localized texts and rewrites ruby groups as rich-text
 * spacing tags. The header's scanners report views into the caller's text, so that text must
 * outlive whatever the Find functions return. ReplaceRubyString hands each group to
 * AppendRubyMarkup, which appends to one shared output string.
 */
#include "shell/i18n/localization_markup.h"

#include <charconv>

namespace shell {

// The ranges are spelled out, so the result does not depend on the locale, and a negative char (a
// UTF-8 byte) is simply no match.
bool IsPlaceholderChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ' ' ||
         (c >= '\t' && c <= '\r');
}

std::vector<std::string_view> FindPlaceholders(std::string_view text) {
  std::vector<std::string_view> out;
  ForEachPlaceholder(text, [&](std::string_view p) { out.push_back(p); });
  return out;
}

std::vector<RubyGroup> FindRubyGroups(std::string_view text) {
  std::vector<RubyGroup> out;
  ForEachRubyGroup(text, [&](const RubyGroup& g) { out.push_back(g); });
  return out;
}

size_t CountCharacters(std::string_view utf8) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx: "é" is C3 A9 and counts as one.
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

namespace {
void AppendEm(std::string& out, float value) {
  // Also true for negative zero, which to_chars would write as "-0".
  if (value == 0) {
    out += '0';
    return;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec == std::errc{}) out.append(buf, end);
  else out += '0';
}
}  // namespace

std::string FormatEm(float value) {
  std::string out;
  AppendEm(out, value);
  return out;
}

void AppendRubyMarkup(std::string& out, std::string_view annotation, std::string_view base) {
  // Single precision throughout, so the spacing is the same wherever it is computed.
  constexpr float kEm = 0.33f;
  const int top = static_cast<int>(CountCharacters(annotation));
  const int main = static_cast<int>(CountCharacters(base));
  const float width = static_cast<float>(3 * main) * kEm;
  const float above = static_cast<float>(top) * kEm;
  float before = 0, after = 0, back = width;
  // A base character counts as three annotation characters wide. With 4 over 2, width is 1.98 and
  // above 1.32, so after is 0.33 and back 1.65; the cursor ends at 1.98 - 1.65 + 1.32 + 0.33 =
  // 1.98, the base's width. With 8 over 2, before is 0.33 and back 2.31, and it ends at 2.64, the
  // annotation's width. Equal widths need no padding.
  if (top < 3 * main) {
    after = (width - above) * 0.5f;
    back = width - after;
  } else if (top > 3 * main) {
    before = (above - width) * 0.5f;
    back = width + before;
  }
  out += "<space=";
  AppendEm(out, before);
  out += "em>";
  out += base;
  out += "<sup><voffset=1em><space=-";
  AppendEm(out, back);
  out += "em>";
  out += annotation;
  out += "</sup><space=";
  AppendEm(out, after);
  out += "em>";
}

std::string RubyMarkup(std::string_view annotation, std::string_view base) {
  std::string out;
  out.reserve(base.size() + annotation.size() + 80);
  AppendRubyMarkup(out, annotation, base);
  return out;
}

std::string ReplaceRubyString(std::string_view text) {
  if (text.find(kRubyClose) == std::string_view::npos) return std::string(text);
  // One pass: a group's markup holds no "<ruby", so replacing every group
  // where it stands gives what replacing each group's text everywhere, one
  // group after the other, gives (a repeated group by its first match).
  std::string out;
  out.reserve(text.size() * 2 + 64);
  size_t done = 0;
  ForEachRubyGroup(text, [&](const RubyGroup& group) {
    // The group's view points into `text`, so the pointer difference is its offset; `done` marks
    // the end of what is already copied.
    const size_t start = static_cast<size_t>(group.whole.data() - text.data());
    out.append(text.substr(done, start - done));
    AppendRubyMarkup(out, group.annotation, group.base);
    done = start + group.whole.size();
  });
  // Copies the tail, or the whole text when a closing tag was there but no complete group.
  out.append(text.substr(done));
  return out;
}

}  // namespace shell
