// Real layouts of DejaVu Sans (and the installed CJK faces) at fixed
// sizes, read back through what the generator hands its users.
#include "engine/ui/text/text_layouter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/font_glyphs.h"

using namespace engine;

namespace {

// All tests work on one generator through Lay and mostly use a top-left pivot, so x grows from 0
// to the right and y falls from 0 downwards.
class TextLayouterTest : public ::testing::Test {
 protected:
  TextSettings Settings(Vector2 extents = {400, 200}) {
    TextSettings s;
    s.font = DefaultFonts::Sans();
    s.fontSize = 20;
    s.generationExtents = extents;
    s.pivot = {0, 1};  // vertices relative to the top-left corner
    return s;
  }
  // The result refers to the generator's current layout. A later call to Lay lays out into the
  // same generator, so whatever is needed from an earlier result has to be checked or copied
  // first.
  const TextLayout& Lay(std::string_view text, const TextSettings& s) {
    generator.Populate(text, s);
    return generator.layout();
  }
  // The default of 20 pixels matches the font size in Settings, so sums of advances can be used as
  // box widths.
  float Advance(char32_t c, int px = 20) { return Glyphs()->GetGlyph(c, px, FontStyle::Normal).advance; }
  std::shared_ptr<FontGlyphs> Glyphs() { return FontGlyphs::For(DefaultFonts::Sans(), nullptr); }
  // Rebuilds the rect of quad q from three of its corners; its origin is the bottom-left one,
  // since y points up.
  static Rect QuadRect(const TextLayout& l, int q) {
    const MeshVertex tl = l.vertex(q * 4), tr = l.vertex(q * 4 + 1), bl = l.vertex(q * 4 + 3);
    return {tl.position.x, bl.position.y, tr.position.x - tl.position.x, tl.position.y - bl.position.y};
  }
  TextLayouter generator;
};

}  // namespace

TEST_F(TextLayouterTest, FourVerticesPerGlyphTopLeftTopRightBottomRightBottomLeft) {
  const auto& l = Lay("Ab", Settings());
  ASSERT_EQ(l.vertexCount(), 8);
  for (int q = 0; q < 2; ++q) {
    const MeshVertex v[4] = {l.vertex(q * 4), l.vertex(q * 4 + 1), l.vertex(q * 4 + 2), l.vertex(q * 4 + 3)};
    EXPECT_EQ(v[0].position.x, v[3].position.x);  // left edge
    EXPECT_EQ(v[1].position.x, v[2].position.x);  // right edge
    EXPECT_EQ(v[0].position.y, v[1].position.y);  // top edge
    EXPECT_EQ(v[2].position.y, v[3].position.y);  // bottom edge
    EXPECT_LT(v[0].position.x, v[1].position.x);
    EXPECT_GT(v[0].position.y, v[3].position.y);
    // uv0 runs the same way into the atlas (rows bottom-up).
    EXPECT_LT(v[0].uv0.x, v[1].uv0.x);
    EXPECT_GT(v[0].uv0.y, v[3].uv0.y);
    EXPECT_EQ(v[0].color, (Rgba8{255, 255, 255, 255}));
  }
  // Two pixels of overlap are allowed, as neighbouring glyph bitmaps may touch or cross slightly.
  EXPECT_LT(QuadRect(l, 0).xMax(), QuadRect(l, 1).x + 2);  // b after A
  EXPECT_EQ(l.visibleCharacterCount, 2);
  EXPECT_EQ(l.lineCount(), 1);
}

TEST_F(TextLayouterTest, NoQuadsForWhiteSpaceLineBreaksOrTags) {
  struct Case {
    const char* text;
    int quads, lines, characters;
  };
  // The character count covers the whole source, tags and line breaks included: "<b>a</b>
  // <i>b</i>" is 8 + 1 + 8 = 17. A carriage return with its line feed is two characters but one
  // break. Empty text still has one line, and two breaks make three.
  const Case cases[] = {
      {"a b", 2, 1, 3},
      {"a\nb", 2, 2, 3},
      {"a\r\n\tb ", 2, 2, 6},
      {"<b>a</b> <i>b</i>", 2, 1, 17},
      {"<color=#ff0000>a</color>", 1, 1, 24},
      {"   ", 0, 1, 3},
      {"", 0, 1, 0},
      {"\n\n", 0, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto& l = Lay(c.text, Settings());
    EXPECT_EQ(l.quadCount(), c.quads);
    EXPECT_EQ(l.lineCount(), c.lines);
    EXPECT_EQ(l.visibleCharacterCount, c.characters);
  }
}

TEST_F(TextLayouterTest, WrapsAtWordsAndKeepsLongWordsWhole) {
  // "one two three" in a box narrower than the whole but wider than "one two".
  const float oneTwo = Advance('o') * 2 + Advance('n') + Advance('e') + Advance(' ') + Advance('t') + Advance('w');
  // Two pixels of slack let "one two" fit, while "three" has to go to the next line.
  auto s = Settings({oneTwo + 2, 200});
  const auto& l = Lay("one two three", s);
  ASSERT_EQ(l.lineCount(), 2);
  EXPECT_EQ(l.lines[0].startCharIdx, 0);
  EXPECT_EQ(l.lines[1].startCharIdx, 8);  // "three"
  // 3 + 3 + 5 letters; the two spaces have no quads, not even the one at the wrap.
  EXPECT_EQ(l.quadCount(), 11);
  EXPECT_LT(l.lines[1].topY, l.lines[0].topY);
  EXPECT_FLOAT_EQ(l.lines[0].topY - l.lines[1].topY, l.lines[0].height);

  // A word wider than the box breaks between its letters.
  const auto& narrow = Lay("abcdef", Settings({Advance('a') * 2.5f, 200}));
  // The box is two and a half letters wide, so two letters go on each line and six letters need
  // three lines.
  EXPECT_EQ(narrow.lineCount(), 3);

  // Overflow keeps the line whole.
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(Lay("one two three", s).lineCount(), 1);
}

TEST_F(TextLayouterTest, TruncationShowsWholeLinesOnlyAndCountsWhatItShows) {
  auto s = Settings({400, 0});
  // The box has no height at all, yet the preferred height is still that of a full line: it
  // measures what the text needs, not what is shown.
  const float lineHeight = Lay("x", s).preferredHeight;
  ASSERT_GT(lineHeight, 20);
  // Room for two and a half lines: the third would be cut through, so it is left out completely.
  s.generationExtents = {400, lineHeight * 2.5f};
  const auto& cut = Lay("ab\ncd\nef\ngh", s);
  EXPECT_EQ(cut.lineCount(), 2);
  EXPECT_EQ(cut.quadCount(), 4);
  EXPECT_EQ(cut.visibleCharacterCount, 6);  // "ab\ncd\n"
  // The preferred height still counts all four lines, including the two that are cut.
  EXPECT_FLOAT_EQ(cut.preferredHeight, lineHeight * 4);

  s.verticalOverflow = VerticalWrapMode::Overflow;
  const auto& all = Lay("ab\ncd\nef\ngh", s);
  EXPECT_EQ(all.lineCount(), 4);
  EXPECT_EQ(all.visibleCharacterCount, 11);

  s.generationExtents = {400, lineHeight * 1.5f};
  s.verticalOverflow = VerticalWrapMode::Truncate;
  const auto& endsInBreak = Lay("ab\n", s);  // the empty line after the break is cut
  EXPECT_EQ(endsInBreak.lineCount(), 1);
  EXPECT_EQ(endsInBreak.visibleCharacterCount, 3);

  // Not even the first line fits whole, so nothing is shown and no character counts as visible.
  s.generationExtents = {400, lineHeight * 0.5f};
  const auto& none = Lay("ab", s);
  EXPECT_EQ(none.quadCount(), 0);
  EXPECT_EQ(none.visibleCharacterCount, 0);
}

TEST_F(TextLayouterTest, BestFitTakesTheLargestSizeThatFits) {
  auto s = Settings({200, 60});
  s.bestFit = true;
  s.bestFitMinSize = 8;
  s.bestFitMaxSize = 60;
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const int size = Lay(text, s).fontSizeUsedForBestFit;
  EXPECT_GT(size, 8);
  EXPECT_LT(size, 60);
  // Lays the text out at a fixed size in a generator of its own, leaving the shared one alone.
  // Best fit is off, so the preferred height says whether that very size fits the 60 pixels.
  auto fits = [&](int px) {
    auto f = s;
    f.bestFit = false;
    f.fontSize = px;
    f.verticalOverflow = VerticalWrapMode::Overflow;
    TextLayouter g;
    g.Populate(text, f);
    return g.layout().preferredHeight <= 60;
  };
  EXPECT_TRUE(fits(size));
  // One size larger must fail; together with the line above this shows that the chosen size is the
  // largest that fits.
  EXPECT_FALSE(fits(size + 1));
  // At the chosen size nothing is truncated. Comparing with the byte count works because the text
  // is plain ASCII.
  EXPECT_EQ(Lay(text, s).visibleCharacterCount, static_cast<int>(text.size()));

  s.bestFitMaxSize = 12;  // fits already at the maximum
  EXPECT_EQ(Lay(text, s).fontSizeUsedForBestFit, 12);
  s.generationExtents = {10, 5};  // never fits: the minimum
  // When no size fits, the result is the minimum, 8, and not something smaller.
  EXPECT_EQ(Lay(text, s).fontSizeUsedForBestFit, 8);
}

TEST_F(TextLayouterTest, AlignmentPlacesLinesAtItsAnchorPivot) {
  struct Case {
    TextAlign align;
    Vector2 pivot;
  };
  const Case cases[] = {
      {TextAlign::UpperLeft, {0, 1}},     {TextAlign::UpperCenter, {0.5f, 1}},     {TextAlign::UpperRight, {1, 1}},
      {TextAlign::MiddleLeft, {0, 0.5f}}, {TextAlign::MiddleCenter, {0.5f, 0.5f}}, {TextAlign::MiddleRight, {1, 0.5f}},
      {TextAlign::LowerLeft, {0, 0}},     {TextAlign::LowerCenter, {0.5f, 0}},     {TextAlign::LowerRight, {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    EXPECT_EQ(TextAnchorPivot(c.align), c.pivot);
    auto s = Settings({300, 100});
    s.textAnchor = c.align;
    s.pivot = {0.5f, 0.5f};  // rect spans -150..150, -50..50
    const auto& l = Lay("HH", s);
    ASSERT_EQ(l.lineCount(), 1);
    const float width = l.preferredWidth, height = l.lines[0].height;
    // The line's cell sits at the pivot's place in the rect.
    const float cellLeft = l.characters[0].cursorPos.x, cellTop = l.lines[0].topY;
    EXPECT_NEAR(cellLeft, -150 + (300 - width) * c.pivot.x, 1.0f);
    EXPECT_NEAR(cellTop, 50 - (100 - height) * (1 - c.pivot.y), 0.01f);
  }
}

TEST_F(TextLayouterTest, RichTagsStyleTheirTextAndUnknownOrUnclosedTagsAreText) {
  struct Case {
    const char* text;
    int quads;
  };
  // A tag that is not accepted is drawn character by character. None of these texts has a space,
  // so the expected quads equal the length: "<size=abc>x</size>" is 10 + 1 + 7 = 18.
  const Case asText[] = {
      {"<b>bold", 7},   // unclosed
      {"bold</b>", 8},  // never opened
      {"<u>x</u>", 8},  // unknown
      {"<size=abc>x</size>", 18},
      {"<color=#12>x</color>", 20},
      {"<color=nocolour>x</color>", 25},
      {"<link=\"a\">x</link>", 18},  // links are a label's
      {"a<b", 3},
  };
  for (const auto& c : asText) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Lay(c.text, Settings()).quadCount(), c.quads);
  }
  auto s = Settings();
  s.richText = false;
  EXPECT_EQ(Lay("<b>x</b>", s).quadCount(), 8);

  // Eight hex digits give red, green, blue and alpha in that order. The tags add no quads, so the
  // three letters start at vertices 0, 4 and 8.
  const auto& colored = Lay("a<color=#10203040>b</color><color=red>c</color>", Settings());
  ASSERT_EQ(colored.quadCount(), 3);
  EXPECT_EQ(colored.vertex(0).color, (Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(colored.vertex(4).color, (Rgba8{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(colored.vertex(8).color, (Rgba8{255, 0, 0, 255}));

  const auto& sized = Lay("a<size=40>a</size>", Settings());
  // Twice the font size, but the limit is 1.8 because glyph bitmaps have whole-pixel heights and
  // do not double exactly.
  EXPECT_GT(QuadRect(sized, 1).height, QuadRect(sized, 0).height * 1.8f);
  const auto& bold = Lay("l<b>l</b>", Settings());
  // The letter l is little more than a stem, so thickening or slanting it shows directly in the
  // width of its quad.
  EXPECT_GT(QuadRect(bold, 1).width, QuadRect(bold, 0).width);
  const auto& italic = Lay("l<i>l</i>", Settings());
  EXPECT_GT(QuadRect(italic, 1).width, QuadRect(italic, 0).width);
}

TEST_F(TextLayouterTest, CjkFallsBackToAFaceThatHasItAndBreaksBetweenCharacters) {
  ASSERT_NE(DefaultFonts::Fallback(), nullptr);
  auto glyphs = Glyphs();
  // Face 0 is the font's own; any other number means that a fallback face supplied the glyph.
  EXPECT_NE(glyphs->GetGlyph(U'漢', 20, FontStyle::Normal).face, 0);
  EXPECT_NE(glyphs->GetGlyph(U'か', 20, FontStyle::Normal).face, 0);
  EXPECT_EQ(glyphs->GetGlyph(U'A', 20, FontStyle::Normal).face, 0);
  EXPECT_GT(glyphs->GetGlyph(U'漢', 20, FontStyle::Normal).width, 10);

  const auto& l = Lay("你好世界かな", Settings());
  EXPECT_EQ(l.quadCount(), 6);
  EXPECT_EQ(l.visibleCharacterCount, 6);  // codepoints, not bytes
  const float cjk = Advance(U'你');
  // Four characters and one spare pixel fit on a line, so the fifth, at index 4, starts the second
  // line although there is no space to break at.
  const auto& wrapped = Lay("你好世界かな", Settings({cjk * 4 + 1, 200}));
  ASSERT_EQ(wrapped.lineCount(), 2);
  EXPECT_EQ(wrapped.lines[1].startCharIdx, 4);
}

TEST_F(TextLayouterTest, LaysOutAgainOnlyAfterAChange) {
  auto s = Settings();
  EXPECT_TRUE(generator.Populate("same", s));
  EXPECT_FALSE(generator.Populate("same", s));
  EXPECT_EQ(generator.layoutCount(), 1);
  s.fontSize = 21;
  EXPECT_TRUE(generator.Populate("same", s));
  EXPECT_TRUE(generator.Populate("other", s));
  // Invalidate makes the next Populate lay out again even though the text and settings are the
  // same.
  generator.Invalidate();
  EXPECT_TRUE(generator.Populate("other", s));
  // Four of the five calls did a layout; the repeated one with nothing changed is not counted.
  EXPECT_EQ(generator.layoutCount(), 4);
}

TEST_F(TextLayouterTest, ScaleFactorRasterisesAtTheRealSize) {
  auto s = Settings({200, 100});
  s.pivot = {0, 0};
  const auto& one = Lay("H", s);
  // Kept as a copy, because the second Lay reuses the generator this layout lives in.
  const Rect h1 = QuadRect(one, 0);
  s.scaleFactor = 2;
  const auto& two = Lay("H", s);
  const Rect h2 = QuadRect(two, 0);
  EXPECT_NEAR(h2.height, h1.height * 2, 1.5f);  // 40 px glyphs, positions in pixels
  // With the pivot at the bottom-left corner the top of the rect is at its full height, 100 units,
  // which is 200 pixels at scale 2.
  EXPECT_NEAR(two.lines[0].topY, 200, 0.01f);   // the rect's top at twice its local size
}

TEST_F(TextLayouterTest, AFontWithoutAUsableFaceLaysOutNothing) {
  LogCapture log;
  auto broken = std::make_shared<Font>("Broken", std::string("not a font"));
  auto s = Settings();
  s.font = broken;
  // Populate returns true here too: it tells that a layout was made, not that there was anything
  // to draw.
  EXPECT_TRUE(generator.Populate("abc", s));
  EXPECT_EQ(generator.layout().quadCount(), 0);
  EXPECT_EQ(generator.glyphs(), nullptr);
  EXPECT_TRUE(generator.Populate("abcd", s));
  // Two different texts were laid out with the broken font, but the error is logged a single time.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Text layout: Font 'Broken': FreeType cannot read the font file"});
}
