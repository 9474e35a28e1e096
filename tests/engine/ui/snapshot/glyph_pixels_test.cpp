// A glyph drawn in a snapshot has exactly FreeType's own bitmap of it, at
// whole and half pixel positions, regular and bold, also after a bold
// glyph whose advance is a fraction of a pixel.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <string>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "engine/utf8.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

constexpr int kPixels = 20;

struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // rows top-down
  bool operator==(const Bitmap&) const = default;
};

// FreeType's own rendering, as a program using it directly would get it.
Bitmap FreeTypeBitmap(char32_t c, bool bold) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face face = nullptr;
  FT_New_Face(library, DefaultFonts::kSansPath, 0, &face);
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  if (bold) FT_GlyphSlot_Embolden(face->glyph);
  FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
  const FT_Bitmap& b = face->glyph->bitmap;
  Bitmap out{static_cast<int>(b.width), static_cast<int>(b.rows), {}};
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) out.coverage.push_back(b.buffer[y * b.pitch + x]);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return out;
}

// The red channel (white text on black: the coverage) inside the columns
// [fromX, toX) of the picture, cut to the smallest box holding ink.
Bitmap Ink(const Texture& picture, int fromX, int toX) {
  int minX = toX, maxX = -1, minY = picture.height(), maxY = -1;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = fromX; x < toX; ++x)
      if (picture.GetPixel(x, y).r > 0) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  Bitmap out;
  if (maxX < 0) return out;
  out.width = maxX - minX + 1;
  out.height = maxY - minY + 1;
  for (int y = maxY; y >= minY; --y)  // the picture's rows run bottom-up
    for (int x = minX; x <= maxX; ++x) out.coverage.push_back(picture.GetPixel(x, y).r);
  return out;
}

class GlyphPixelsTest : public testsupport::PlatformTest {
 protected:
  GlyphPixelsTest() : PlatformTest({"device.screen=[120,60]"}) {}

  std::shared_ptr<Texture> Draw(const std::string& text, Vector2 offset, bool bold) {
    auto* canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>();
    auto* go = SceneObject::Create("Label", true);
    go->transform()->SetParent(canvas->transform(), false);
    auto* label = go->AddComponent<Text>();
    label->uiRect()->SetSizeDelta({100, 40});
    label->uiRect()->SetAnchoredPosition(offset);
    label->SetFontSize(kPixels);
    label->SetFontStyle(bold ? FontStyle::Bold : FontStyle::Normal);
    label->SetText(text);
    auto picture = Snapshot::Render();
    SceneObject::DestroyImmediate(canvas->sceneObject());
    return picture;
  }
};

TEST_F(GlyphPixelsTest, AGlyphIsFreeTypesBitmapAtAnyPosition) {
  struct Case {
    const char* name;
    Vector2 offset;
    bool bold;
  } cases[] = {
      {"whole pixel", {0, 0}, false},
      {"half pixel across", {0.5f, 0}, false},
      {"half pixel up", {0, 0.5f}, false},
      {"half pixel both ways", {0.5f, 0.5f}, false},
      {"bold", {0, 0}, true},
      {"bold, half pixel across", {0.5f, 0}, true},
  };
  for (const Case& c : cases) {
    for (char32_t glyph : {U'T', U'g', U'W'}) {
      SCOPED_TRACE(std::string(c.name) + ", U+" + std::to_string(static_cast<int>(glyph)));
      std::string text;
      engine::utf8::Append(glyph, text);
      auto picture = Draw(text, c.offset, c.bold);
      ASSERT_TRUE(picture);
      const Bitmap expected = FreeTypeBitmap(glyph, c.bold);
      ASSERT_GT(expected.width, 0);
      EXPECT_EQ(Ink(*picture, 0, picture->width()), expected);
    }
  }
}

// Bold advances are fractions of a pixel: the second glyph is still drawn
// whole, not resampled between pixels.
TEST_F(GlyphPixelsTest, AGlyphAfterABoldGlyphIsFreeTypesBitmapToo) {
  auto picture = Draw("l  T", {0.5f, 0}, true);
  ASSERT_TRUE(picture);
  // The "T" is the ink right of the first empty column after the "l".
  int gap = -1;
  bool seenInk = false;
  for (int x = 0; x < picture->width() && gap < 0; ++x) {
    bool ink = false;
    for (int y = 0; y < picture->height(); ++y) ink |= picture->GetPixel(x, y).r > 0;
    if (ink) seenInk = true;
    if (!ink && seenInk) gap = x;
  }
  ASSERT_GT(gap, 0);
  EXPECT_EQ(Ink(*picture, gap, picture->width()), FreeTypeBitmap(U'T', true));
}

// A text that grows its font's texture makes the other texts of the font
// take their glyphs anew; a snapshot in that same frame shows them right.
TEST_F(GlyphPixelsTest, ASnapshotAfterTheFontTextureGrewShowsEveryTextRight) {
  auto font = Font::FromFile(DefaultFonts::kSansPath, nullptr);  // its own, empty texture
  ASSERT_TRUE(font);
  auto* canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>();
  auto label = [&](const char* name, Vector2 at) {
    auto* go = SceneObject::Create(name, true);
    go->transform()->SetParent(canvas->transform(), false);
    auto* text = go->AddComponent<Text>();
    text->uiRect()->SetSizeDelta({60, 60});
    text->uiRect()->SetAnchoredPosition(at);
    text->SetFont(font);
    text->SetFontSize(kPixels);
    return text;
  };
  Text* steady = label("Steady", {-30, 0});
  Text* growing = label("Growing", {30, 0});
  steady->SetText("Bonus");
  growing->SetText("a");
  auto before = Snapshot::Render();
  std::string many;
  for (char32_t c = U'A'; c <= U'z'; ++c) engine::utf8::Append(c, many);
  growing->SetFontSize(64);
  growing->SetText(many);  // more than the first texture holds at this size
  auto after = Snapshot::Render();
  ASSERT_TRUE(before && after);
  EXPECT_EQ(Ink(*after, 0, 60), Ink(*before, 0, 60));
}

}  // namespace
