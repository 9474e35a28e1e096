// The Text component in a canvas: its mesh comes from the cached layout,
// which is laid out again only after a change, in local units, drawn from
// the font atlas.
#include <gtest/gtest.h>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/font_glyphs.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "engine/utf8.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// The fixture holds a root canvas, and Make hangs labels under it. Setting properties alone builds
// no mesh; the tests call Step to let the canvas update do it, then read the mesh, the layout
// count or the dirty flag.
class TextComponentTest : public testsupport::PlayerTest {
 protected:
  TextComponentTest() {
    auto* root = SceneObject::Create("Canvas", true);
    canvas = root->AddComponent<Canvas>();
  }
  Text* Make(const std::string& content, Vector2 size = {300, 100}) {
    auto* go = SceneObject::Create("Label", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->uiRect()->SetSizeDelta(size);
    auto* text = go->AddComponent<Text>();
    text->SetText(content);
    return text;
  }
  // Each quad has four vertices of its own, so dividing the vertex count by four gives the quads.
  static int Quads(const Text* t) { return static_cast<int>(t->mesh().vertices.size() / 4); }
  Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(TextComponentTest, BuildsOneQuadPerVisibleCharacterWithTheDefaultFont) {
  Text* t = Make("Hello, world");
  EXPECT_EQ(t->font(), nullptr);
  EXPECT_EQ(t->activeFont(), DefaultFonts::Sans());
  EXPECT_EQ(t->activeFont()->name, "DejaVuSans");
  Step();
  // "Hello, world" has 12 characters, and the space gets no quad. Each quad is drawn as two
  // triangles, so it takes six indices.
  EXPECT_EQ(Quads(t), 11);
  EXPECT_EQ(t->mesh().indices.size(), 11u * 6);
  // The mesh samples the atlas: white texels carrying the coverage.
  auto* atlas = dynamic_cast<Texture*>(t->mainTexture());
  ASSERT_NE(atlas, nullptr);
  // Vertex 0 is the top-left corner and vertex 2 the bottom-right one; together they bound the
  // glyph's area in the atlas.
  const MeshVertex& tl = t->mesh().vertices[0];
  const MeshVertex& br = t->mesh().vertices[2];
  int covered = 0;
  // Atlas rows run bottom-up, so the bottom corner has the smaller v and the loop climbs from it
  // to the top corner. Multiplying by the atlas size turns uvs into texels.
  for (int y = static_cast<int>(br.uv0.y * atlas->height()); y < static_cast<int>(tl.uv0.y * atlas->height()); ++y)
    for (int x = static_cast<int>(tl.uv0.x * atlas->width()); x < static_cast<int>(br.uv0.x * atlas->width()); ++x) {
      const Rgba8 c = atlas->GetPixel(x, y);
      // Red has to be 255 on each texel of the glyph, covered or not; coverage shows in the alpha
      // alone.
      EXPECT_EQ(c.r, 255);
      covered += c.a > 128;
    }
  EXPECT_GT(covered, 10);  // the H is there
}

TEST_F(TextComponentTest, LaysOutAgainOnlyWhenTextOrSettingsChange) {
  Text* t = Make("steady");
  Step();
  auto& generator = t->layouter();
  EXPECT_EQ(generator.layoutCount(), 1);
  // Frames without a change must not add to the layout count.
  StepFrames(3);
  t->SetText("steady");  // same text: nothing to do
  Step();
  EXPECT_EQ(generator.layoutCount(), 1);
  EXPECT_FALSE(t->verticesDirty());

  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The changes are applied one after another to the same label and are never undone, so each
  // value has to differ from the state the earlier cases left behind.
  const Case cases[] = {
      {"text", [&] { t->SetText("changed"); }},
      {"size", [&] { t->SetFontSize(30); }},
      {"style", [&] { t->SetFontStyle(FontStyle::Bold); }},
      {"alignment", [&] { t->SetAlignment(TextAlign::MiddleCenter); }},
      {"line spacing", [&] { t->SetLineSpacing(1.5f); }},
      {"rich text", [&] { t->SetSupportRichText(false); }},
      {"overflow", [&] { t->SetHorizontalOverflow(HorizontalWrapMode::Overflow); }},
      {"best fit", [&] { t->SetBestFit(true); }},
      {"rect",
       [&] {
         t->uiRect()->SetSizeDelta({200, 80});
       }},
      {"scale factor", [&] { canvas->SetScaleFactor(2); }},
  };
  int64_t expected = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Step();
    // Each change must cost exactly one layout. The count starts at 1 and reaches 11 after the ten
    // cases.
    EXPECT_EQ(generator.layoutCount(), ++expected);
  }
}

TEST_F(TextComponentTest, MeshIsInLocalUnitsWhateverTheCanvasScale) {
  Text* t = Make("H");
  Step();
  // Copied before the scale changes, because the next Step rebuilds the mesh these values come
  // from.
  const Vector3 at1 = t->mesh().vertices[0].position;
  const float height1 = at1.y - t->mesh().vertices[3].position.y;
  canvas->SetScaleFactor(2);
  Step();
  EXPECT_EQ(t->pixelsPerUnit(), 2);
  // The size is reported without the scale factor: it stays at the default 14 although the glyphs
  // are rasterised for 28 pixels.
  EXPECT_EQ(t->layouter().layout().fontSizeUsedForBestFit, 14);
  const float height2 = t->mesh().vertices[0].position.y - t->mesh().vertices[3].position.y;
  EXPECT_NEAR(height2, height1, 0.75f);  // rasterised at 28 px, drawn at 14 units
}

TEST_F(TextComponentTest, AGrowingAtlasTellsItsTextsTheirUvsChanged) {
  auto font = Font::FromFile(DefaultFonts::kSansPath, nullptr);  // a font of its own: a fresh atlas
  ASSERT_TRUE(font);
  Text* first = Make("abc");
  first->SetFont(font);
  Step();
  auto* atlas = dynamic_cast<Texture*>(first->mainTexture());
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->width(), 256);
  // A copy, since the rebuild after the growth replaces the vertex it is read from.
  const Vector2 uvBefore = first->mesh().vertices[0].uv0;
  const int64_t layouts = first->layouter().layoutCount();

  std::string many;
  // 300 consecutive code points, U+0041 to U+016C. Drawn at size 40 they need more room than the
  // 256 texel wide atlas has, which forces it to grow.
  for (char32_t c = 0x41; c < 0x41 + 300; ++c) utf8::Append(c, many);
  Text* second = Make(many, {2000, 2000});
  second->SetFont(font);
  second->SetFontSize(40);
  Step();
  EXPECT_GT(atlas->width(), 256);
  EXPECT_EQ(first->mainTexture(), atlas);  // the same texture, grown
  // Already built this frame: rebuilt in the next canvas update.
  EXPECT_TRUE(first->verticesDirty());
  EXPECT_FALSE(second->verticesDirty());  // its own growth does not dirty it again
  Step();
  EXPECT_FALSE(first->verticesDirty());
  // The rebuild for the new uvs goes through one more layout, even though neither the text nor its
  // settings changed.
  EXPECT_EQ(first->layouter().layoutCount(), layouts + 1);
  // The glyph keeps its texel, so u shrinks by the ratio of the widths: texel 64 is 0.25 in a 256
  // wide atlas and 0.125 in one of 512.
  EXPECT_NEAR(first->mesh().vertices[0].uv0.x, uvBefore.x * 256 / atlas->width(), 1e-6);
  // The text that caused the growth got along with a single layout, so its uvs were not spoiled by
  // growing halfway through.
  EXPECT_EQ(second->layouter().layoutCount(), 1);
}

// A hidden text hears nothing of the atlas: shown again, it lays out anew.
TEST_F(TextComponentTest, ATextHiddenWhileTheAtlasGrewTakesTheNewUvsWhenShown) {
  auto font = Font::FromFile(DefaultFonts::kSansPath, nullptr);
  ASSERT_TRUE(font);
  auto* row = SceneObject::Create("Row", true);
  row->transform()->SetParent(canvas->transform(), false);
  Text* hidden = Make("abc");
  // Moved under the row, so that switching off the row hides this text without touching its own
  // object.
  hidden->transform()->SetParent(row->transform(), false);
  hidden->SetFont(font);
  hidden->SetFontSize(40);
  Step();
  auto* atlas = dynamic_cast<Texture*>(hidden->mainTexture());
  ASSERT_NE(atlas, nullptr);
  // Hidden before the other text is made, so the growth happens while this one is inactive.
  row->SetActive(false);
  std::string many;
  for (char32_t c = 0x41; c < 0x41 + 300; ++c) utf8::Append(c, many);
  Text* other = Make(many, {2000, 2000});
  other->SetFont(font);
  other->SetFontSize(40);
  Step();
  ASSERT_GT(atlas->width(), 256);
  row->SetActive(true);
  Text* fresh = Make("abc");  // laid out against the grown atlas
  fresh->SetFont(font);
  fresh->SetFontSize(40);
  Step();
  // Both labels have the same text, font and size, so their uvs must match vertex by vertex. The
  // sizes are compared first because the loop indexes both meshes.
  ASSERT_EQ(hidden->mesh().vertices.size(), fresh->mesh().vertices.size());
  for (size_t i = 0; i < fresh->mesh().vertices.size(); ++i)
    EXPECT_EQ(hidden->mesh().vertices[i].uv0, fresh->mesh().vertices[i].uv0) << i;
}

TEST_F(TextComponentTest, PreferredSizesAreInLocalUnits) {
  Text* t = Make("wide text", {40, 100});
  // Asked without a Step before it, so the preferred size has to be worked out on demand.
  const float width = t->preferredWidth();
  EXPECT_GT(width, 40);  // unwrapped
  canvas->SetScaleFactor(2);
  EXPECT_NEAR(t->preferredWidth(), width, width * 0.05f);  // hinted at another pixel size
  // Made after the scale change, so both heights are measured at the same scale factor.
  const float oneLine = Make("x")->preferredHeight();
  // The whole text is wider than 40 units, as checked above, so it wraps at the space and needs
  // two lines where "x" needs one.
  EXPECT_NEAR(t->preferredHeight(), oneLine * 2, 0.5f);  // wrapped into the 40-unit width
}

TEST_F(TextComponentTest, GenerationSettingsCarryTheComponentsValues) {
  Text* t = Make("x", {120, 30});
  t->uiRect()->SetPivot({0.25f, 0.75f});
  t->SetFontSize(18);
  t->SetAlignment(TextAlign::LowerRight);
  t->SetBestFit(true);
  t->SetBestFitMinSize(6);
  t->SetBestFitMaxSize(22);
  t->SetVerticalOverflow(VerticalWrapMode::Overflow);
  t->SetColor(Color{1, 0, 0, 1});
  const TextSettings s = t->GetGenerationSettings({120, 30});
  // No font was set on the component, so the settings carry the default one instead of null.
  EXPECT_EQ(s.font, DefaultFonts::Sans());
  EXPECT_EQ(s.fontSize, 18);
  EXPECT_EQ(s.textAnchor, TextAlign::LowerRight);
  // The pivot comes from the rect and is independent of the alignment, whose own anchor would be
  // (1, 0).
  EXPECT_EQ(s.pivot, (Vector2{0.25f, 0.75f}));
  EXPECT_TRUE(s.bestFit);
  EXPECT_EQ(s.bestFitMinSize, 6);
  EXPECT_EQ(s.bestFitMaxSize, 22);
  EXPECT_EQ(s.verticalOverflow, VerticalWrapMode::Overflow);
  EXPECT_EQ(s.color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(Text::GetTextAnchorPivot(TextAlign::LowerRight), (Vector2{1, 0}));
}
