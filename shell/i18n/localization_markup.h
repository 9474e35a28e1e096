#pragma once
// Scanners and markup of localized texts: positional placeholders, ruby
// annotations and the rich-text spacing that centres an annotation over its
// base. Hand-written instead of std::regex because every lookup runs them;
// they find exactly what these patterns find:
//   placeholders  \{[0-9a-zA-Z_\s]*\}                    (\s: ASCII white space)
//   ruby groups   <ruby value=([^<]+)>([^<]+)</ruby>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

bool IsPlaceholderChar(char c);
constexpr std::string_view kRubyOpen = "<ruby value=";
constexpr std::string_view kRubyClose = "</ruby>";

// Calls fn(placeholder) for every placeholder, left to right, as views into `text`.
template <class Fn>
void ForEachPlaceholder(std::string_view text, Fn&& fn) {
  const size_t n = text.size();
  for (size_t i = text.find('{'); i != std::string_view::npos && i < n; i = text.find('{', i + 1)) {
    size_t j = i + 1;
    while (j < n && IsPlaceholderChar(text[j])) ++j;
    if (j < n && text[j] == '}') {
      fn(text.substr(i, j + 1 - i));
      i = j;
    }
  }
}
std::vector<std::string_view> FindPlaceholders(std::string_view text);

struct RubyGroup {
  std::string_view whole;       // "<ruby value=...>...</ruby>"
  std::string_view annotation;  // after "value=", as written (quotes included)
  std::string_view base;        // the annotated text
};
// Calls fn(group) for every ruby group, left to right, as views into `text`.
template <class Fn>
void ForEachRubyGroup(std::string_view text, Fn&& fn) {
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
        fn(RubyGroup{text.substr(start, lt + kRubyClose.size() - start), inner.substr(0, gt), inner.substr(gt + 1)});
        from = lt + kRubyClose.size();
        continue;
      }
    }
    from = start + 1;
  }
}
std::vector<RubyGroup> FindRubyGroups(std::string_view text);

// Unicode characters (code points) of UTF-8 text: continuation bytes do not count.
size_t CountCharacters(std::string_view utf8);

// The shortest plain decimal (no exponent) that reads back as the same
// float; zero is "0".
std::string FormatEm(float value);

// The rich-text markup that puts `annotation` as a superscript centred over
// `base`; the wider of the two sets the advance.
std::string RubyMarkup(std::string_view annotation, std::string_view base);
void AppendRubyMarkup(std::string& out, std::string_view annotation, std::string_view base);

// Replaces every ruby group by its markup; text without "</ruby>" comes back as it is.
std::string ReplaceRubyString(std::string_view text);

}  // namespace shell
