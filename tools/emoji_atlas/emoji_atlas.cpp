/*
 * Renders a list of emoji from a colour font into one square texture and builds the text table
 * that locates them. For each entry the code points are shaped into a single glyph, FreeType loads
 * its colour bitmap, the bitmap is turned into floats, and these are averaged down or up into the
 * entry's cell. The table line for an entry uses the same column and row as its cell, so the two
 * outputs belong together. A failure at any entry throws, and no partial atlas is returned.
 */
#include "tools/emoji_atlas/emoji_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "engine/assets/asset_types.h"

namespace devtools {

namespace {

// Releases FreeType on every way out, including the throws in MakeEmojiAtlas. The face goes before
// the library that owns it, and the null checks cover a start that failed halfway.
struct Library {
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  ~Library() {
    if (face) FT_Done_Face(face);
    if (ft) FT_Done_FreeType(ft);
  }
};

// Upper-case hex without padding: the flag's two code points with "-" give "1F1FA-1F1F8".
std::string Hex(const std::vector<char32_t>& cps, const char* separator) {
  std::string out;
  for (char32_t c : cps) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(c));
    if (!out.empty()) out += separator;
    out += buf;
  }
  return out;
}

// The font's glyph for the emoji: a flag is one glyph made of two regional
// indicators by the font's own substitution rules, so the sequence is
// shaped; 0 when it is not one glyph of the font.
FT_UInt GlyphOf(FT_Face face, const EmojiEntry& e) {
  hb_font_t* font = hb_ft_font_create_referenced(face);
  hb_buffer_t* buffer = hb_buffer_create();
  for (char32_t c : e.codePoints) hb_buffer_add(buffer, c, 0);
  // hb_buffer_add does not set the content type, and guessing the script and direction needs it to
  // be Unicode.
  hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer, &count);
  // After shaping, the codepoint field holds a glyph index, not a character. A character the font
  // lacks comes out as glyph 0, so callers need only one test.
  const FT_UInt glyph = count == 1 ? glyphs[0].codepoint : 0;
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  return glyph;
}

// Premultiplied BGRA (FreeType's colour bitmaps) to premultiplied RGBA floats.
struct Pixels {
  int width = 0, height = 0;
  std::vector<float> rgba;  // top row first
};

Pixels ReadBitmap(const FT_Bitmap& bitmap) {
  Pixels p;
  p.width = static_cast<int>(bitmap.width);
  p.height = static_cast<int>(bitmap.rows);
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y) {
    // Rows are found by pitch, not by width x 4, because a bitmap's rows may be padded.
    const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < p.width; ++x) {
      float* out = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
      // Blue is byte 0 and red is byte 2, so these two swap places; colours stay multiplied by
      // alpha.
      out[0] = row[x * 4 + 2] / 255.f;
      out[1] = row[x * 4 + 1] / 255.f;
      out[2] = row[x * 4 + 0] / 255.f;
      out[3] = row[x * 4 + 3] / 255.f;
    }
  }
  return p;
}

// Area average of the source over each target pixel, in premultiplied space
// (so transparent edges do not darken).
void DrawScaled(const Pixels& src, int cell, int cellX, int cellY, engine::Texture& atlas) {
  // The longer side fills the cell. A 136 x 128 bitmap in a 64-pixel cell has scale 0.47, so it
  // becomes 64 x 60.2 and starts 1.9 pixels below the cell's top.
  const float scale = static_cast<float>(cell) / static_cast<float>(std::max(src.width, src.height));
  const float w = src.width * scale, h = src.height * scale;
  const float left = (cell - w) / 2, top = (cell - h) / 2;
  for (int ty = 0; ty < cell; ++ty) {
    for (int tx = 0; tx < cell; ++tx) {
      // The target pixel in source coordinates.
      const float x0 = (tx - left) / scale, x1 = (tx + 1 - left) / scale;
      // At that scale one target pixel covers 2.125 source pixels each way; target column 0 spans
      // source x from 0 to 2.125.
      const float y0 = (ty - top) / scale, y1 = (ty + 1 - top) / scale;
      float sum[4] = {0, 0, 0, 0}, area = 0;
      for (int sy = std::max(0, static_cast<int>(std::floor(y0)));
           sy < std::min(src.height, static_cast<int>(std::ceil(y1))); ++sy) {
        const float cy = std::min(y1, sy + 1.f) - std::max(y0, static_cast<float>(sy));
        for (int sx = std::max(0, static_cast<int>(std::floor(x0)));
             sx < std::min(src.width, static_cast<int>(std::ceil(x1))); ++sx) {
          // The share of this source column inside the target pixel: for the span 0 to 2.125,
          // columns 0 and 1 count 1 and column 2 counts 0.125.
          const float cx = std::min(x1, sx + 1.f) - std::max(x0, static_cast<float>(sx));
          const float* p = &src.rgba[(static_cast<size_t>(sy) * src.width + sx) * 4];
          for (int k = 0; k < 4; ++k) sum[k] += p[k] * cx * cy;
        }
      }
      // The whole target pixel is the divisor, even where it reaches past the bitmap, so the parts
      // outside count as transparent and the border fades.
      area = (x1 - x0) * (y1 - y0);
      const float a = sum[3] / area;
      // Nothing to draw, and the division by `a` below would be by zero.
      if (a <= 0) continue;
      // Takes the alpha back out, since the atlas stores plain colour: a premultiplied 0.25 at
      // alpha 0.5 is 0.5, stored as 128.
      auto channel = [&](int k) {
        return static_cast<uint8_t>(std::lround(std::clamp(sum[k] / area / a, 0.f, 1.f) * 255));
      };
      // Texture rows run bottom-up: the cell's top row is its highest.
      atlas.SetPixel(
          cellX + tx, cellY + cell - 1 - ty,
          {channel(0), channel(1), channel(2), static_cast<uint8_t>(std::lround(std::clamp(a, 0.f, 1.f) * 255))});
    }
  }
}

}  // namespace

const std::vector<EmojiEntry>& DemoEmoji() {
  static const std::vector<EmojiEntry> emoji = {
      {{0x1F600}, "[1]", "grinning face"},
      {{0x2764}, "[2]", "heart"},
      {{0x2B50}, "[3]", "star"},
      {{0x1F1FA, 0x1F1F8}, "[4]", "flag"},
      {{0x1F602}, "[5]", "face with tears of joy"},
      {{0x1F340}, "[6]", "four leaf clover"},
      {{0x1F48E}, "[7]", "gem"},
      {{0x1F389}, "[8]", "party popper"},
  };
  return emoji;
}

EmojiAtlas MakeEmojiAtlas(const std::string& fontFile, const std::vector<EmojiEntry>& emoji, int cell, int columns) {
  if (cell <= 0 || columns <= 0) throw std::invalid_argument("the cell size and the columns must be above 0");
  Library lib;
  if (FT_Init_FreeType(&lib.ft) != 0) throw std::runtime_error("FreeType cannot start");
  if (FT_New_Face(lib.ft, fontFile.c_str(), 0, &lib.face) != 0)
    throw std::runtime_error(fontFile + ": not a font FreeType can read");
  if (!FT_HAS_COLOR(lib.face)) throw std::runtime_error(fontFile + ": no colour glyphs");
  // Colour bitmap fonts come in fixed sizes: take the largest.
  if (lib.face->num_fixed_sizes > 0) {
    int best = 0;
    for (int i = 1; i < lib.face->num_fixed_sizes; ++i)
      if (lib.face->available_sizes[i].height > lib.face->available_sizes[best].height) best = i;
    // A font with fixed sizes offers only its own list, so DrawScaled does the fitting to the
    // cell; other fonts are asked for the cell size directly.
    if (FT_Select_Size(lib.face, best) != 0) throw std::runtime_error(fontFile + ": cannot select its bitmap size");
  } else if (FT_Set_Pixel_Sizes(lib.face, 0, static_cast<FT_UInt>(cell)) != 0) {
    throw std::runtime_error(fontFile + ": cannot set a size");
  }

  // Rounds up: 8 emoji in 4 columns give (8 + 3) / 4 = 2 rows, and with 64-pixel cells the side is
  // 64 x 4 = 256, leaving the upper half empty.
  const int rows = static_cast<int>((emoji.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
  const int side = cell * std::max(columns, rows);  // square: one number for u and v
  auto atlas = std::make_shared<engine::Texture>(side, side, "emoji_atlas");
  std::string table = "code points\ttoken\tname\tx\ty\tsize\n";
  for (size_t i = 0; i < emoji.size(); ++i) {
    const EmojiEntry& e = emoji[i];
    const FT_UInt glyph = GlyphOf(lib.face, e);
    if (glyph == 0)
      throw std::runtime_error(fontFile + ": no glyph for " + e.name + " (" + Hex(e.codePoints, " ") + ")");
    // ReadBitmap assumes four bytes a pixel, so other pixel modes are refused. The glyph slot is
    // overwritten by the next load, which is why the bitmap is copied within this round.
    if (FT_Load_Glyph(lib.face, glyph, FT_LOAD_COLOR) != 0 || lib.face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA)
      throw std::runtime_error(fontFile + ": no colour bitmap for " + e.name);
    const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
    DrawScaled(ReadBitmap(lib.face->glyph->bitmap), cell, col * cell, row * cell, *atlas);
    char line[256];
    // Positions are fractions of the side: entry 5 sits at column 1, row 1, so with 64-pixel cells
    // in a 256-pixel atlas it gets x 0.25, y 0.25, size 0.25.
    std::snprintf(line, sizeof line, "%s\t%s\t%s\t%g\t%g\t%g\n", Hex(e.codePoints, "-").c_str(), e.token.c_str(),
                  e.name.c_str(), static_cast<double>(col * cell) / side, static_cast<double>(row * cell) / side,
                  static_cast<double>(cell) / side);
    table += line;
  }
  return {atlas, table};
}

}  // namespace devtools
