// The emoji atlas against FreeType's own colour bitmaps of Debian's emoji
// font, and the demo's atlas against what the tool makes of the font now.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/assets/asset_types.h"
#include "tools/emoji_atlas/emoji_atlas.h"

namespace {

const std::string kFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const std::string kResources = std::string(APPCRADLE_SOURCE_DIR) + "/demo/package/Resources/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Mean {
  double r = 0, g = 0, b = 0, a = 0;  // premultiplied, 0..1, over the square around the picture
};

// FreeType's bitmap of one character, padded to a square as the atlas centres it.
Mean FreeTypeMean(char32_t c) {
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  EXPECT_EQ(FT_Init_FreeType(&ft), 0);
  EXPECT_EQ(FT_New_Face(ft, kFont.c_str(), 0, &face), 0);
  EXPECT_EQ(FT_Select_Size(face, 0), 0);
  EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_COLOR), 0);
  const FT_Bitmap& bm = face->glyph->bitmap;
  EXPECT_EQ(bm.pixel_mode, FT_PIXEL_MODE_BGRA);
  Mean m;
  for (unsigned y = 0; y < bm.rows; ++y)
    for (unsigned x = 0; x < bm.width; ++x) {
      const uint8_t* p = bm.buffer + y * bm.pitch + x * 4;
      m.b += p[0] / 255.0, m.g += p[1] / 255.0, m.r += p[2] / 255.0, m.a += p[3] / 255.0;
    }
  const double side = std::max(bm.width, bm.rows), n = side * side;
  m.r /= n, m.g /= n, m.b /= n, m.a /= n;
  FT_Done_Face(face);
  FT_Done_FreeType(ft);
  return m;
}

Mean CellMean(const engine::Texture& atlas, int cellX, int cellY, int cell) {
  Mean m;
  for (int y = cellY; y < cellY + cell; ++y)
    for (int x = cellX; x < cellX + cell; ++x) {
      const engine::Rgba8 c = atlas.GetPixel(x, y);
      const double a = c.a / 255.0;
      m.r += c.r / 255.0 * a, m.g += c.g / 255.0 * a, m.b += c.b / 255.0 * a, m.a += a;
    }
  const double n = static_cast<double>(cell) * cell;
  m.r /= n, m.g /= n, m.b /= n, m.a /= n;
  return m;
}

// Scaling down keeps a picture's mean colour: each cell holds FreeType's
// bitmap of its emoji, not another one, and not a darkened or shifted one.
TEST(EmojiAtlasTest, EachCellKeepsTheMeanColourOfFreeTypesBitmap) {
  const auto atlas = devtools::MakeEmojiAtlas(kFont, devtools::DemoEmoji(), 48, 4);
  ASSERT_EQ(atlas.texture->width(), 192);
  for (size_t i = 0; i < devtools::DemoEmoji().size(); ++i) {
    const auto& e = devtools::DemoEmoji()[i];
    if (e.codePoints.size() != 1) continue;  // the flag is a shaped sequence
    SCOPED_TRACE(e.name);
    const Mean want = FreeTypeMean(e.codePoints[0]);
    const Mean got = CellMean(*atlas.texture, static_cast<int>(i % 4) * 48, static_cast<int>(i / 4) * 48, 48);
    EXPECT_NEAR(got.a, want.a, 0.02);
    EXPECT_NEAR(got.r, want.r, 0.02);
    EXPECT_NEAR(got.g, want.g, 0.02);
    EXPECT_NEAR(got.b, want.b, 0.02);
  }
  // The flag is one glyph of the font, in colour: red, white and blue.
  const Mean flag = CellMean(*atlas.texture, 3 * 48, 0, 48);
  EXPECT_GT(flag.a, 0.4);
  EXPECT_GT(flag.r, 0.1);
  EXPECT_GT(flag.b, 0.1);
}

TEST(EmojiAtlasTest, TheDemosAtlasIsWhatTheFontGivesNow) {
  const auto made = devtools::MakeEmojiAtlas(kFont, devtools::DemoEmoji(), 24, 4);
  EXPECT_EQ(ReadFile(kResources + "emoji.txt"), made.table) << "run scripts/make-emoji-atlas";
  engine::Texture shipped(1, 1);
  ASSERT_TRUE(shipped.LoadImage(ReadFile(kResources + "emoji_atlas.png")));
  EXPECT_EQ(shipped.GetPixels32().size(), made.texture->GetPixels32().size());
  EXPECT_TRUE(shipped.GetPixels32() == made.texture->GetPixels32()) << "run scripts/make-emoji-atlas";
}

TEST(EmojiAtlasTest, ErrorsNameTheFontAndTheEmoji) {
  struct Case {
    std::string font;
    std::vector<devtools::EmojiEntry> emoji;
    std::string error;
  };
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const std::vector<Case> cases = {
      {"/nonexistent.ttf", devtools::DemoEmoji(), "/nonexistent.ttf: not a font FreeType can read"},
      {dejavu, devtools::DemoEmoji(), dejavu + ": no colour glyphs"},
      {kFont, {{{0x41, 0x42}, "[9]", "two letters"}}, kFont + ": no glyph for two letters (41 42)"},
  };
  for (const auto& c : cases) {
    try {
      devtools::MakeEmojiAtlas(c.font, c.emoji, 24, 4);
      ADD_FAILURE() << "no error for " << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

}  // namespace
