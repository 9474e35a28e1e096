// The hand-written scanners against std::regex with the same patterns, the
// character count of UTF-8 text, the spacing numbers and the ruby markup.
#include "shell/i18n/localization_markup.h"

#include <gtest/gtest.h>

#include <cstdlib>
// GCC 12 reports a false maybe-uninitialized inside <regex> under the sanitizers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <vector>

namespace {

// Runs each sample text through a hand-written scanner and through std::regex, and compares the
// two lists of matches element by element. The helpers in pairs turn both results into plain
// strings so that EXPECT_EQ can compare and print them. Em numbers and the ruby markup are checked
// against values worked out here, and the replacement test then uses RubyMarkup itself as its
// expected value. No test depends on another.
std::vector<std::string> RegexPlaceholders(const std::string& text) {
  // The class between the braces admits neither '{' nor '}', so matches cannot nest: in "{{0}}"
  // the attempt at the first '{' fails, the search moves on one character and finds "{0}". The
  // star lets "{}" match, and \s covers tab, newline and vertical tab.
  static const std::regex pattern(R"(\{[0-9a-zA-Z_\s]*\})");
  std::vector<std::string> out;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) out.push_back(it->str());
  return out;
}

std::vector<std::string> ScannedPlaceholders(const std::string& text) {
  std::vector<std::string> out;
  for (auto m : shell::FindPlaceholders(text)) out.emplace_back(m);
  return out;
}

using Groups = std::vector<std::vector<std::string>>;  // whole, annotation, base

Groups RegexRuby(const std::string& text) {
  // Both groups need at least one character and may hold '>' but not '<'. After "value=", the text
  // ">>" is too short for annotation, separator and base, so it gives no match, while ">>>" gives
  // the annotation ">" and the base ">".
  static const std::regex pattern("<ruby value=([^<]+)>([^<]+)</ruby>");
  Groups out;
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
    out.push_back({it->str(0), it->str(1), it->str(2)});
  return out;
}

Groups ScannedRuby(const std::string& text) {
  Groups out;
  for (auto& g : shell::FindRubyGroups(text))
    out.push_back({std::string(g.whole), std::string(g.annotation), std::string(g.base)});
  return out;
}

TEST(LocalizationScanner, PlaceholdersMatchTheRegex) {
  const std::vector<std::string> texts = {
      "",
      "no placeholders",
      "{0} and {1}",
      "{0} and {0}",
      "{ 1 }",
      "{\t2\n}",
      "{}",
      "{ }",
      "{name} {count_2}",
      "{{0}}",
      "{{0}",
      "{0}}",
      "{0{1}",
      "{0",
      "0}",
      "}{",
      "{a-b} {a.b} {-1} {+1}",
      "{\xE4\xB8\x80} {0}",  // a CJK character inside braces is not a placeholder
      "\xE6\xBC\xA2\xE5\xAD\x97{0}\xE3\x81\x8B{1}",
      "{0}{1}{2}",
      "{ 0 1 }",
      "text {",
      "{\x0b}",
  };
  for (const auto& text : texts) EXPECT_EQ(ScannedPlaceholders(text), RegexPlaceholders(text)) << text;
  // Fixed answers beside the comparison: the loop alone would also pass if both sides found
  // nothing.
  EXPECT_EQ(ScannedPlaceholders("{{0}}"), std::vector<std::string>{"{0}"});
  EXPECT_EQ(ScannedPlaceholders("{ 1 }"), std::vector<std::string>{"{ 1 }"});
}

TEST(LocalizationScanner, RubyGroupsMatchTheRegex) {
  const std::vector<std::string> texts = {
      "",
      "plain",
      "<ruby value=kanji>\xE6\xBC\xA2\xE5\xAD\x97</ruby>",
      "<ruby value=a>b</ruby> and <ruby value=c>d</ruby>",
      "<ruby value=a>b</ruby><ruby value=a>b</ruby>",
      "<ruby value=a>b>c</ruby>",  // the annotation takes the last '>' it can
      "<ruby value=a>b></ruby>",   // ... as long as the base is not empty
      "<ruby value=>b</ruby>",     // empty annotation
      "<ruby value=a></ruby>",     // empty base
      "<ruby value=a<b>c</ruby>",  // '<' inside the annotation
      "<ruby value=a>b<c</ruby>",  // '<' inside the base
      "<ruby value=a>b</rubx> <ruby value=c>d</ruby>",
      "<ruby value=<ruby value=a>b</ruby>",
      "<ruby value=\"q\">x</ruby>",
      "<ruby value=a>b",
      "<ruby value=a>b</ruby",
      "<ruby value=>></ruby>",
      "<ruby value=a>>b</ruby>",
      "<ruby value=a\nb>c\nd</ruby>",
      "<ruby value=>>></ruby>",
  };
  for (const auto& text : texts) EXPECT_EQ(ScannedRuby(text), RegexRuby(text)) << text;
  EXPECT_EQ(ScannedRuby("<ruby value=a>b>c</ruby>"), (Groups{{"<ruby value=a>b>c</ruby>", "a>b", "c"}}));
}

TEST(LocalizationScanner, CharactersAreCodePoints) {
  struct Case {
    const char* text;
    size_t characters;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xE6\xBC\xA2\xE5\xAD\x97", 2},              // two CJK characters, 6 bytes
      {"\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98", 3},  // three kana
      {"\xC3\xA9t\xC3\xA9", 3},                     // two-byte Latin
      {"\xF0\x9F\x98\x80!", 2},                     // a four-byte emoji
  };
  for (auto& c : cases) EXPECT_EQ(shell::CountCharacters(c.text), c.characters) << c.text;
}

TEST(LocalizationScanner, SpacingNumbersReadBackAsTheSameFloat) {
  EXPECT_EQ(shell::FormatEm(0.f), "0");
  // Compared as text, because -0.f equals 0.f as a number and a stray "-0" would otherwise go
  // unnoticed.
  EXPECT_EQ(shell::FormatEm(-0.f), "0");
  EXPECT_EQ(shell::FormatEm(1.f), "1");
  EXPECT_EQ(shell::FormatEm(0.5f), "0.5");
  // The extremes rule out a plain %g: it would write 1e-6f with an exponent and cut 123456.78f to
  // six digits, "123457".
  for (float v : {0.33f, 0.99f, 1.98f, 0.495f, 1.485f, 0.165f, 1.155f, 1e-6f, 123456.78f, 0.1f + 0.2f}) {
    const std::string text = shell::FormatEm(v);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    // Exact equality on purpose: the text must carry enough digits to give back the same float,
    // not a near one.
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), v) << text;
  }
}

// The spacing a reader computes from the markup's own arithmetic.
struct Spacing {
  // All in em: the gap before the base, the step back from the base's end to the annotation's
  // start, and the gap after the annotation.
  float before, back, after;
};
Spacing Expected(int top, int main) {
  const float w = static_cast<float>(3 * main) * 0.33f;
  const float a = static_cast<float>(top) * 0.33f;
  if (top < 3 * main) return {0, w - (w - a) * 0.5f, (w - a) * 0.5f};
  if (top > 3 * main) return {(a - w) * 0.5f, w + (a - w) * 0.5f, 0};
  return {0, w, 0};
}

std::string Markup(const std::string& before, const std::string& base, const std::string& back, const std::string& top,
                   const std::string& after) {
  return "<space=" + before + "em>" + base + "<sup><voffset=1em><space=-" + back + "em>" + top +
         "</sup><space=" + after + "em>";
}

TEST(LocalizationRuby, MarkupCentresTheAnnotation) {
  struct Case {
    const char* top;
    const char* base;
    int t, m;
    Spacing approx;
  } cases[] = {
      // kana over two CJK characters: the base is wider
      {"\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98", "\xE6\xBC\xA2\xE5\xAD\x97", 3, 2, {0, 1.485f, 0.495f}},
      // four letters over one: the annotation is wider
      {"abcd", "x", 4, 1, {0.165f, 1.155f, 0}},
      // exactly three per base character: no gap either way
      {"abc", "x", 3, 1, {0, 0.99f, 0}},
  };
  for (auto& c : cases) {
    const Spacing s = Expected(c.t, c.m);
    // Ties Expected to numbers worked out by hand, so the exact comparison below does not rest on
    // its arithmetic alone.
    EXPECT_NEAR(s.before, c.approx.before, 1e-5);
    EXPECT_NEAR(s.back, c.approx.back, 1e-5);
    EXPECT_NEAR(s.after, c.approx.after, 1e-5);
    // Compared as exact strings, so Expected has to round the way RubyMarkup does. Regrouping its
    // float operations could change a last digit and fail here while still passing the 1e-5
    // checks.
    EXPECT_EQ(shell::RubyMarkup(c.top, c.base),
              Markup(shell::FormatEm(s.before), c.base, shell::FormatEm(s.back), c.top, shell::FormatEm(s.after)))
        << c.top;
  }
  EXPECT_EQ(shell::RubyMarkup("abc", "x"), "<space=0em>x<sup><voffset=1em><space=-0.99em>abc</sup><space=0em>");
}

TEST(LocalizationRuby, ReplacesEveryGroup) {
  const std::string kanji = "\xE6\xBC\xA2\xE5\xAD\x97", kana = "\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98";
  const std::string group = "<ruby value=" + kana + ">" + kanji + "</ruby>";
  const std::string markup = shell::RubyMarkup(kana, kanji);
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"no ruby here", "no ruby here"},
      {"<ruby value=a>b", "<ruby value=a>b"},  // no closing tag: unchanged
      {"x</ruby>", "x</ruby>"},                // a closing tag alone matches nothing
      {group + "!", markup + "!"},
      {group + " / " + group, markup + " / " + markup},  // a repeated group
      {"<ruby value=abc>x</ruby><ruby value=abcd>x</ruby>",
       shell::RubyMarkup("abc", "x") + shell::RubyMarkup("abcd", "x")},
      {"<ruby value=\"q\">x</ruby>", shell::RubyMarkup("\"q\"", "x")},  // quotes are kept
      {"<ruby value=a<b>c</ruby>", "<ruby value=a<b>c</ruby>"},
  };
  // Text around and between groups has to come through untouched, and neighbouring groups with the
  // same base "x" must each get the spacing of their own annotation.
  for (auto& c : cases) EXPECT_EQ(shell::ReplaceRubyString(c.text), c.expected) << c.text;
}

}  // namespace
