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

// Every placeholder, left to right, as views into `text`.
std::vector<std::string_view> FindPlaceholders(std::string_view text);

struct RubyGroup {
  std::string_view whole;       // "<ruby value=...>...</ruby>"
  std::string_view annotation;  // after "value=", as written (quotes included)
  std::string_view base;        // the annotated text
};
// Every ruby group, left to right, as views into `text`.
std::vector<RubyGroup> FindRubyGroups(std::string_view text);

// Unicode characters (code points) of UTF-8 text: continuation bytes do not count.
size_t CountCharacters(std::string_view utf8);

// The shortest plain decimal (no exponent) that reads back as the same
// float; zero is "0".
std::string FormatEm(float value);

// The rich-text markup that puts `annotation` as a superscript centred over
// `base`; the wider of the two sets the advance.
std::string RubyMarkup(std::string_view annotation, std::string_view base);

// Replaces every ruby group by its markup; text without "</ruby>" comes back as it is.
std::string ReplaceRubyString(std::string_view text);

}  // namespace shell
