// The font atlas: coverage in the alpha of white texels, rows bottom-up,
// growth that keeps every glyph in place.
#include "engine/ui/text/font_atlas.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

TEST(FontAtlasTest, StoresCoverageAsWhiteTexelsWithTheBitmapsTopRowHighest) {
  FontAtlas atlas("atlas");
  const std::vector<uint8_t> bitmap = {10, 20, 30,  // top row
                                       40, 50, 60};
  int x = -1, y = -1;
  bool grew = true;
  ASSERT_TRUE(atlas.Add(3, 2, bitmap.data(), &x, &y, &grew));
  EXPECT_FALSE(grew);
  // The bitmap lists its top row first while the atlas counts rows upwards, so the first byte, 10,
  // lands one row above y and the last byte, 60, lands at x + 2 on row y itself.
  EXPECT_EQ(atlas.texture().GetPixel(x, y + 1), (Rgba8{255, 255, 255, 10}));
  EXPECT_EQ(atlas.texture().GetPixel(x + 2, y), (Rgba8{255, 255, 255, 60}));
  EXPECT_EQ(atlas.texture().GetPixel(x + 5, y + 5), (Rgba8{0, 0, 0, 0}));  // clear outside glyphs
}

TEST(FontAtlasTest, GrowsWidthThenHeightAndKeepsGlyphsWhereTheyWere) {
  FontAtlas atlas("atlas");
  const std::vector<uint8_t> block(100 * 100, 200);
  std::vector<std::pair<int, int>> placed;
  std::vector<std::pair<int, int>> sizes;
  // Twelve blocks force both growth steps. A 512x256 atlas has enough area for them, but fits at
  // most five per row in two rows, so ten at best; the rest need 512x512.
  for (int i = 0; i < 12; ++i) {
    int x = 0, y = 0;
    bool grew = false;
    ASSERT_TRUE(atlas.Add(100, 100, block.data(), &x, &y, &grew));
    placed.emplace_back(x, y);
    if (grew) sizes.emplace_back(atlas.texture().width(), atlas.texture().height());
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{512, 256}, {512, 512}}));
  // Read only after the last growth, so a block that had moved or lost its texels while the atlas
  // grew would fail here.
  for (auto [x, y] : placed) EXPECT_EQ(atlas.texture().GetPixel(x + 50, y + 50).a, 200);

  const std::vector<uint8_t> huge(5000 * 2, 1);
  int x = 0, y = 0;
  bool grew = false;
  EXPECT_FALSE(atlas.Add(5000, 2, huge.data(), &x, &y, &grew));  // wider than the largest atlas
}
