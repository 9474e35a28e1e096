// The emoji mesh over real layouts of DejaVu Sans 20: the token's first
// glyph made square with its atlas cell in uv1, the glyphs after it pulled
// left, a token that wraps, markup and malformed tokens, and a text off the
// pixel grid drawn without emoji.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "emoji_fixture.h"
#include "shell/ui/text/emoji_tokens.h"

using engine::MeshVertex;
using engine::TextQuad;

namespace {

constexpr float kInset = 0.25f / 64;  // of a cell 0.25 wide

class EmojiMeshTest : public emojitest::EmojiTest {
 protected:
  EmojiMeshTest() : canvas(MakeCanvas()), text(MakeText(canvas)) {}

  void Show(const std::string& value) {
    text->SetText(value);
    Step();
  }
  const engine::TextLayout& Layout() { return text->layouter().layout(); }
  int MeshQuads() const { return static_cast<int>(text->mesh().vertices.size() / 4); }
  // The four vertices of mesh quad k, in the order added.
  std::array<MeshVertex, 4> MeshQuad(int k) const {
    const auto& v = text->mesh().vertices;
    const size_t at = static_cast<size_t>(k) * 4;
    return {v[at], v[at + 1], v[at + 2], v[at + 3]};
  }
  const TextQuad& Glyph(int q) { return Layout().quads[static_cast<size_t>(q)]; }
  std::vector<int> IndexedQuads() {
    std::vector<shell::EmojiAt> at;
    shell::BuildEmojiVisibleIndex(text->text(), Layout().characters, shell::EmojiTable::Shared(), at);
    std::vector<int> quads;
    for (const auto& e : at) quads.push_back(e.quad);
    return quads;
  }
  // Mesh glyph quad k is layout glyph q moved left by `shift`.
  void ExpectGlyph(int k, int q, float shift) {
    const auto m = MeshQuad(k);
    const TextQuad& g = Glyph(q);
    SCOPED_TRACE("mesh quad " + std::to_string(k) + ", glyph " + std::to_string(q));
    EXPECT_FLOAT_EQ(m[0].position.x, g.left - shift);
    EXPECT_FLOAT_EQ(m[1].position.x, g.right - shift);
    EXPECT_FLOAT_EQ(m[0].position.y, g.top);
    EXPECT_FLOAT_EQ(m[2].position.y, g.bottom);
    for (const MeshVertex& v : m) EXPECT_EQ(v.uv1, engine::Vector2{});
  }
  // Mesh quad k is the emoji of cell (x, y) on glyph q, moved left by
  // `shift`; returns the square's right edge before the shift.
  float ExpectEmoji(int k, int q, engine::Vector2 cell, float shift) {
    const auto m = MeshQuad(k);  // BL, BR, TR, TL
    const TextQuad& g = Glyph(q);
    SCOPED_TRACE("emoji mesh quad " + std::to_string(k) + ", glyph " + std::to_string(q));
    const float right = g.left + (g.top - g.bottom);
    EXPECT_FLOAT_EQ(m[0].position.x, g.left - shift);
    EXPECT_FLOAT_EQ(m[0].position.y, g.bottom);
    EXPECT_FLOAT_EQ(m[1].position.x, right - shift);
    EXPECT_FLOAT_EQ(m[2].position.y, g.top);
    EXPECT_FLOAT_EQ(m[3].position.x, g.left - shift);
    EXPECT_EQ(m[0].uv1, (engine::Vector2{cell.x + kInset, cell.y + kInset}));
    EXPECT_EQ(m[1].uv1, (engine::Vector2{cell.x + 0.25f - kInset, cell.y + kInset}));
    EXPECT_EQ(m[2].uv1, (engine::Vector2{cell.x + 0.25f - kInset, cell.y + 0.25f - kInset}));
    EXPECT_EQ(m[3].uv1, (engine::Vector2{cell.x + kInset, cell.y + 0.25f - kInset}));
    EXPECT_EQ(m[0].uv0, (engine::Vector2{g.u0, g.v0}));  // the glyph's own texture coordinates
    EXPECT_EQ(m[2].uv0, (engine::Vector2{g.u1, g.v1}));
    EXPECT_EQ(m[0].color, g.color);
    return right;
  }

  engine::Canvas* canvas;
  shell::EmojiText* text;
};

TEST_F(EmojiMeshTest, ATokenBecomesOneSquareAndTheGlyphsAfterItCloseUp) {
  Show("ab \U0001F600cd");
  ASSERT_EQ(text->text(), "ab [12]cd");
  ASSERT_EQ(Layout().quadCount(), 8);              // a b [ 1 2 ] c d
  EXPECT_EQ(IndexedQuads(), std::vector<int>{2});  // the space has no quad; 'c' is quad 6
  ASSERT_EQ(MeshQuads(), 5);
  ExpectGlyph(0, 0, 0);
  ExpectGlyph(1, 1, 0);
  const float right = ExpectEmoji(2, 2, {0, 0}, 0);
  const float lost = Glyph(5).right - right;  // from the square's right edge to the "]"'s
  EXPECT_GT(lost, 10);
  ExpectGlyph(3, 6, lost);
  ExpectGlyph(4, 7, lost);
}

TEST_F(EmojiMeshTest, TheLossesOfTokensOnALineAddUp) {
  Show("[12]\u2764x");
  ASSERT_EQ(text->text(), "[12][2]x");
  ASSERT_EQ(MeshQuads(), 3);
  const float first = ExpectEmoji(0, 0, {0, 0}, 0);
  const float lostFirst = Glyph(3).right - first;
  const float second = ExpectEmoji(1, 4, {0.25f, 0}, lostFirst);
  ExpectGlyph(2, 7, lostFirst + Glyph(6).right - second);
}

TEST_F(EmojiMeshTest, MarkupTheLayoutTakesAsTagsHasNoQuad) {
  Show("<color=red>[12]</color>");
  EXPECT_EQ(IndexedQuads(), std::vector<int>{0});
  ASSERT_EQ(MeshQuads(), 1);
  ExpectEmoji(0, 0, {0, 0}, 0);
  EXPECT_EQ(MeshQuad(0)[0].color, (engine::Rgba8{255, 0, 0, 255}));

  text->SetSupportRichText(false);  // the tag characters are glyphs now
  Step();
  EXPECT_EQ(IndexedQuads(), std::vector<int>{11});
  ASSERT_EQ(MeshQuads(), 11 + 1 + 8);
  ExpectEmoji(11, 11, {0, 0}, 0);

  // A "<" the layout shows as text is a glyph too, even with a ">" after it.
  text->SetSupportRichText(true);
  Show("a<3 [smile] >b");
  EXPECT_EQ(IndexedQuads(), std::vector<int>{3});
  ASSERT_EQ(MeshQuads(), 3 + 1 + 2);
  ExpectEmoji(3, 3, {0, 0.25f}, 0);
}

TEST_F(EmojiMeshTest, MalformedOrUnlistedTokensAreDrawnAsText) {
  for (const char* value : {"[]", "[1 2]", "[12", "[nope]", "[1<b>2</b>]", "12]"}) {
    Show(value);
    SCOPED_TRACE(value);
    EXPECT_TRUE(IndexedQuads().empty());
    ASSERT_EQ(MeshQuads(), Layout().quadCount());
    for (int q = 0; q < Layout().quadCount(); ++q) ExpectGlyph(q, q, 0);
  }
}

TEST_F(EmojiMeshTest, AWrappedTokenDropsItsGlyphsOnTheNextLineAndPullsTheLineLeft) {
  // Wide enough for "abc[1" only: the word breaks inside the token.
  Show("abc[12]de");
  const auto& chars = Layout().characters;
  const float width = chars[5].cursorPos.x + chars[5].charWidth - chars[0].cursorPos.x - 0.5f;
  text->uiRect()->SetSizeDelta({width, 100});
  Step();
  ASSERT_EQ(Layout().lineCount(), 2);
  ASSERT_EQ(Layout().characters[5].line, 1);  // "2]de" on the second line
  ASSERT_EQ(Layout().characters[4].line, 0);
  ASSERT_EQ(MeshQuads(), 6);  // a b c, the emoji, d e
  for (int q = 0; q < 3; ++q) ExpectGlyph(q, q, 0);
  ExpectEmoji(3, 3, {0, 0}, 0);
  // "d" starts where the token's wrapped "2" started.
  const float wrapped = Glyph(7).left - Glyph(5).left;
  ExpectGlyph(4, 7, wrapped);
  ExpectGlyph(5, 8, wrapped);
  EXPECT_FLOAT_EQ(MeshQuad(4)[0].position.x, Glyph(5).left);
}

TEST_F(EmojiMeshTest, ATokenCutOffWithItsHiddenLineStillShowsItsSquare) {
  Show("abc[12]de");
  const auto& chars = Layout().characters;
  const float width = chars[5].cursorPos.x + chars[5].charWidth - chars[0].cursorPos.x - 0.5f;
  text->uiRect()->SetSizeDelta({width, 30});  // one line high: "2]de" is not shown
  Step();
  ASSERT_EQ(Layout().lineCount(), 1);
  ASSERT_EQ(Layout().quadCount(), 5);
  ASSERT_EQ(MeshQuads(), 4);  // a b c, the emoji
  ExpectEmoji(3, 3, {0, 0}, 0);
}

TEST_F(EmojiMeshTest, TheMeshIsInLocalUnitsOfAScaledCanvas) {
  canvas->SetScaleFactor(2);
  Show("[12]x");
  ASSERT_EQ(MeshQuads(), 2);
  const auto m = MeshQuad(0);
  const TextQuad& g = Glyph(0);  // pixels: twice the local units
  EXPECT_FLOAT_EQ(m[0].position.x, g.left / 2);
  EXPECT_FLOAT_EQ(m[1].position.x, (g.left + g.top - g.bottom) / 2);
  EXPECT_FLOAT_EQ(m[2].position.y, g.top / 2);
  EXPECT_FLOAT_EQ(MeshQuad(1)[0].position.x, (Glyph(4).left - (Glyph(3).right - (g.left + g.top - g.bottom))) / 2);
}

TEST_F(EmojiMeshTest, ATextOffThePixelGridShowsItsTokensAsCharacters) {
  canvas->pixelPerfect = true;
  Show("ab [12]");
  ASSERT_EQ(MeshQuads(), 3);  // on the grid: emoji as usual

  text->uiRect()->SetAnchoredPosition({0.25f, 0});
  text->MarkMeshDirty();  // a move alone keeps the mesh
  Step();
  ASSERT_EQ(MeshQuads(), Layout().quadCount());
  for (int q = 0; q < Layout().quadCount(); ++q) {
    const auto m = MeshQuad(q);
    const TextQuad& g = Glyph(q);
    EXPECT_NEAR(m[0].position.x, g.left - 0.25f, 1e-3);  // moved onto the grid
    EXPECT_FLOAT_EQ(m[0].position.y, g.top);
    for (const MeshVertex& v : m) EXPECT_EQ(v.uv1, engine::Vector2{});
  }
}

TEST_F(EmojiMeshTest, ARebuiltMeshReusesTheLayout) {
  Show("hi [12] there");
  const auto layouts = text->layouter().layoutCount();
  text->MarkMeshDirty();
  Step();
  EXPECT_EQ(text->layouter().layoutCount(), layouts);
  EXPECT_EQ(MeshQuads(), 2 + 1 + 5);
}

}  // namespace
