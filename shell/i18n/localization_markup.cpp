#include "shell/i18n/localization_markup.h"

#include <charconv>

#include "engine/replace_all.h"

namespace shell {
namespace {

constexpr std::string_view kRubyOpen = "<ruby value=";
constexpr std::string_view kRubyClose = "</ruby>";

bool IsPlaceholderChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ' ' ||
         (c >= '\t' && c <= '\r');
}

}  // namespace

std::vector<std::string_view> FindPlaceholders(std::string_view text) {
  std::vector<std::string_view> out;
  const size_t n = text.size();
  for (size_t i = text.find('{'); i != std::string_view::npos && i < n; i = text.find('{', i + 1)) {
    size_t j = i + 1;
    while (j < n && IsPlaceholderChar(text[j])) ++j;
    if (j < n && text[j] == '}') {
      out.push_back(text.substr(i, j + 1 - i));
      i = j;
    }
  }
  return out;
}

std::vector<RubyGroup> FindRubyGroups(std::string_view text) {
  std::vector<RubyGroup> out;
  size_t from = 0;
  for (size_t start; (start = text.find(kRubyOpen, from)) != std::string_view::npos;) {
    const size_t body = start + kRubyOpen.size();
    // Neither group can hold '<', so both end before the next one, where
    // the closing tag has to be.
    const size_t lt = text.find('<', body);
    if (lt == std::string_view::npos) break;
    if (text.substr(lt).starts_with(kRubyClose)) {
      const std::string_view inner = text.substr(body, lt - body);
      // The annotation is greedy: it ends at the last '>' that still
      // leaves a non-empty base.
      const size_t gt = inner.size() >= 3 ? inner.find_last_of('>', inner.size() - 2) : std::string_view::npos;
      if (gt != std::string_view::npos && gt >= 1) {
        out.push_back({text.substr(start, lt + kRubyClose.size() - start), inner.substr(0, gt), inner.substr(gt + 1)});
        from = lt + kRubyClose.size();
        continue;
      }
    }
    from = start + 1;
  }
  return out;
}

size_t CountCharacters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

std::string FormatEm(float value) {
  if (value == 0) return "0";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return ec == std::errc{} ? std::string(buf, end) : std::string("0");
}

std::string RubyMarkup(std::string_view annotation, std::string_view base) {
  // Single precision throughout, so the spacing is the same wherever it is computed.
  constexpr float kEm = 0.33f;
  const int top = static_cast<int>(CountCharacters(annotation));
  const int main = static_cast<int>(CountCharacters(base));
  const float width = static_cast<float>(3 * main) * kEm;
  const float above = static_cast<float>(top) * kEm;
  float before = 0, after = 0, back = width;
  if (top < 3 * main) {
    after = (width - above) * 0.5f;
    back = width - after;
  } else if (top > 3 * main) {
    before = (above - width) * 0.5f;
    back = width + before;
  }
  std::string out;
  out.reserve(base.size() + annotation.size() + 80);
  out += "<space=";
  out += FormatEm(before);
  out += "em>";
  out += base;
  out += "<sup><voffset=1em><space=-";
  out += FormatEm(back);
  out += "em>";
  out += annotation;
  out += "</sup><space=";
  out += FormatEm(after);
  out += "em>";
  return out;
}

std::string ReplaceRubyString(std::string_view text) {
  if (text.find(kRubyClose) == std::string_view::npos) return std::string(text);
  std::string out(text);
  // A repeated group is replaced everywhere by its first match; the later
  // matches of the same text then find nothing left.
  for (const RubyGroup& group : FindRubyGroups(text))
    if (out.find(group.whole) != std::string::npos)
      out = engine::ReplaceAll(out, group.whole, RubyMarkup(group.annotation, group.base));
  return out;
}

}  // namespace shell
