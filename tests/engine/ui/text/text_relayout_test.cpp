// A generator that laid a text out before and lays out an edited one must
// give, byte for byte, what a fresh generator gives for the edited text.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/text_layouter.h"

using namespace engine;

namespace {

// Feeds random tagged text to one long-lived TextLayouter, edits the text round by round, and
// checks each result against a TextLayouter made new for that round. Edit builds on the previous
// round's text, so whatever the long-lived layouter keeps between Populate calls meets a long
// chain of small changes. ExpectSameLayout then compares both layouts, by bytes where the data
// allows it. One seeded generator drives the pieces, the edits and their positions, so a failing
// round comes back on the next run.
template <class T>
bool SameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  // An empty vector may give a null data(), which memcmp must not receive even for zero bytes.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void ExpectSameLayout(const TextLayout& a, const TextLayout& b) {
  EXPECT_TRUE(SameBytes(a.quads, b.quads));
  EXPECT_TRUE(SameBytes(a.lines, b.lines));
  EXPECT_TRUE(SameBytes(a.characters, b.characters));
  // Links hold strings, whose bytes include pointers, so they are compared field by field. The
  // assert leaves only this helper, before the loop could index past the shorter list.
  ASSERT_EQ(a.links.size(), b.links.size());
  for (size_t i = 0; i < a.links.size(); ++i) {
    EXPECT_EQ(a.links[i].id, b.links[i].id);
    EXPECT_EQ(a.links[i].text, b.links[i].text);
    EXPECT_EQ(a.links[i].firstCharacterIndex, b.links[i].firstCharacterIndex);
    EXPECT_EQ(a.links[i].characterCount, b.links[i].characterCount);
  }
  EXPECT_EQ(a.visibleCharacterCount, b.visibleCharacterCount);
  // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different here.
  EXPECT_EQ(std::memcmp(&a.preferredWidth, &b.preferredWidth, sizeof(float)), 0);
  EXPECT_EQ(std::memcmp(&a.preferredHeight, &b.preferredHeight, sizeof(float)), 0);
  EXPECT_EQ(a.fontSizeUsedForBestFit, b.fontSizeUsedForBestFit);
  EXPECT_EQ(std::memcmp(&a.bounds, &b.bounds, sizeof(Rect)), 0);
}

// Words, white space, line breaks, CJK and now and then a tag.
std::string RandomPiece(std::mt19937& rng) {
  // Tags are drawn like any other piece, so unclosed, stray and wrongly nested ones occur too.
  static const char* kPieces[] = {
      "reel", "jackpot", "Spin", "x2",   " ",           "  ",      "\n", "\t", ", ", "\xe4\xbd\xa0\xe5\xa5\xbd",
      "99%",  "W",       "<b>",  "</b>", "<color=red>", "</color>"};
  return kPieces[rng() % std::size(kPieces)];
}

std::string RandomText(std::mt19937& rng, int pieces) {
  std::string s;
  for (int i = 0; i < pieces; ++i) s += RandomPiece(rng);
  return s;
}

// An edit at a codepoint boundary: a piece replaced, inserted or removed.
std::string Edit(std::string text, std::mt19937& rng) {
  // Continuation bytes, 10xxxxxx in UTF-8, are skipped. "W" followed by a three-byte character
  // gives the starts 0, 1 and 4; an empty text still gives 0, so the modulo below has a divisor.
  std::vector<size_t> starts;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  const size_t at = starts[rng() % starts.size()];
  size_t end = at;
  // Takes in zero to five codepoints, fewer at the end of the text. A cut may fall inside a tag
  // and leave "<b" behind.
  for (int n = static_cast<int>(rng() % 6); n > 0 && end < text.size(); --n) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.replace(at, end - at, rng() % 3 == 0 ? std::string() : RandomPiece(rng));
}

}  // namespace

TEST(TextRelayoutTest, AnEditedTextLaysOutAsIfLaidOutAfresh) {
  struct Case {
    const char* name;
    HorizontalWrapMode wrap;
    VerticalWrapMode overflow;
    TextAlign align;
    bool bestFit, richText, bounds;
    float lineSpacing;
  };
  const Case cases[] = {
      {"wrap, overflow, upper left", HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow, TextAlign::UpperLeft, false,
       true, false, 1},
      {"wrap, truncate, centred, bounds", HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate, TextAlign::MiddleCenter,
       false, true, true, 1.2f},
      {"no wrap, lower right", HorizontalWrapMode::Overflow, VerticalWrapMode::Overflow, TextAlign::LowerRight, false,
       false, true, 1},
      {"best fit", HorizontalWrapMode::Wrap, VerticalWrapMode::Truncate, TextAlign::UpperCenter, true, true, false, 1},
  };
  std::mt19937 rng(20261224);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextSettings s;
    s.font = DefaultFonts::Sans();
    s.fontSize = 18;
    s.generationExtents = {260, 300};
    s.horizontalOverflow = c.wrap;
    s.verticalOverflow = c.overflow;
    s.textAnchor = c.align;
    s.bestFit = c.bestFit;
    s.richText = c.richText;
    s.updateBounds = c.bounds;
    s.lineSpacing = c.lineSpacing;
    TextLayouter edited;
    std::string text = RandomText(rng, 60);
    // The first layout gives the long-lived layouter something to start from before round 0 edits
    // the text.
    edited.Populate(text, s);
    for (int round = 0; round < 150; ++round) {
      text = Edit(text, rng);
      SCOPED_TRACE("round " + std::to_string(round) + ": \"" + text + "\"");
      edited.Populate(text, s);
      TextLayouter fresh;
      fresh.Populate(text, s);
      ExpectSameLayout(edited.layout(), fresh.layout());
      // A failed assert in the helper does not end the test, so it stops here, with the trace
      // still naming the round.
      if (::testing::Test::HasFailure()) return;
    }
  }
}
