// Lines break where the Unicode line breaking rules allow it: after spaces
// and hyphens, between CJK characters, never at a no-break space and never
// before closing punctuation; a word longer than the line is broken where
// it overflows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/utf8.h"

using namespace engine;

namespace {

TextSettings Settings(float width) {
  TextSettings s;
  s.font = DefaultFonts::Sans();
  s.fontSize = 20;
  s.generationExtents = {width, 500};
  s.pivot = {0, 1};
  return s;
}

// The width of `text` on one line.
float Width(const std::string& text) {
  TextLayouter g;
  TextSettings s = Settings(10000);
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  return g.GetPreferredWidth(text, s);
}

// The lines of `text` wrapped at `width`, as texts.
std::vector<std::string> Lines(const std::string& text, float width) {
  TextLayouter g;
  g.Populate(text, Settings(width));
  const std::u32string cps = engine::utf8::Decode(text);
  std::vector<std::string> lines;
  const auto& info = g.layout().lines;
  for (size_t l = 0; l < info.size(); ++l) {
    const size_t begin = static_cast<size_t>(info[l].startCharIdx);
    const size_t end = l + 1 < info.size() ? static_cast<size_t>(info[l + 1].startCharIdx) : cps.size();
    std::string line;
    for (size_t i = begin; i < end; ++i) engine::utf8::Append(cps[i], line);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

TEST(LineBreakTest, LinesBreakAtTheUnicodeRulesOpportunities) {
  struct Case {
    const char* text;
    const char* fits;  // the longest start of the text the line is wide enough for
    std::vector<std::string> lines;
  } cases[] = {
      {"hello world", "hello wor", {"hello ", "world"}},
      {"well-known words", "well-kn", {"well-", "known ", "words"}},
      // No-break spaces hold: the number goes with its unit, the colon with its word.
      {"Gagnez 100\u00A0pièces\u00A0!", "Gagnez 100\u00A0pi", {"Gagnez ", "100\u00A0pièces\u00A0!"}},
      {"Le total\u202F!", "Le total", {"Le ", "total\u202F!"}},
      // CJK breaks between characters, but closing punctuation never starts a line.
      {"你好世界，欢迎光临！", "你好世界", {"你好世", "界，欢迎", "光临！"}},
      {"欢迎光临！", "欢迎光临", {"欢迎光", "临！"}},
      {"「你好」世界", "「你好", {"「你", "好」世", "界"}},
      // A word longer than the line breaks where it overflows.
      {"abcdefghij", "abcd", {"abcd", "efgh", "ij"}},
      {"ab\ncd ef", "ab\ncd e", {"ab\n", "cd ", "ef"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string fits = c.fits;
    if (auto nl = fits.find('\n'); nl != std::string::npos) fits = fits.substr(nl + 1);
    EXPECT_EQ(Lines(c.text, Width(fits) + 0.5f), c.lines);
  }
}
