// Kerning: each character's advance is FreeType's hinted one plus the pair
// adjustment HarfBuzz shapes for it; ligatures stay off, so every visible
// character keeps its own quad; the settings can turn kerning off.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <string>
#include <vector>

#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/utf8.h"

using namespace engine;

namespace {

constexpr int kPixels = 33;

// What FreeType and HarfBuzz, used directly, give for `text`: the pen
// position of each character.
std::vector<float> ReferencePens(const std::u32string& text, bool kerning) {
  FT_Library library = nullptr;
  FT_Init_FreeType(&library);
  FT_Face ft = nullptr;
  FT_New_Face(library, DefaultFonts::kSansPath, 0, &ft);
  FT_Set_Pixel_Sizes(ft, 0, kPixels);
  hb_blob_t* blob = hb_blob_create_from_file(DefaultFonts::kSansPath);
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  // The scale is in 1/64 pixel, the same unit as FreeType's advances, so 33 pixels become 2112 and
  // both results are divided by 64 further down.
  hb_font_set_scale(font, kPixels * 64, kPixels * 64);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  // Each feature covers the whole text, from 0 to ~0u. Ligatures are switched off so that "ffl"
  // stays three glyphs. Kerning is shaped in both modes, and the kerning flag decides later
  // whether it is added.
  const hb_feature_t features[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u}, {HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u}};
  hb_shape(font, buffer, features, 2);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
  std::vector<float> pens;
  float pen = 0;
  // One index serves both the text and the shaped glyphs. That holds because ligatures are off and
  // the text runs left to right, so glyph i belongs to character i.
  for (unsigned i = 0; i < count; ++i) {
    // The pen is stored before the advance is added, so the first entry is 0 and the last
    // character's own advance never shows in the result.
    pens.push_back(pen);
    FT_Load_Char(ft, text[i], FT_LOAD_DEFAULT);
    const float hinted = static_cast<float>(ft->glyph->advance.x) / 64.f;
    // The shaped advance minus the glyph's plain advance leaves just the pair adjustment, which is
    // negative where a pair moves closer. It is added to FreeType's hinted advance instead of
    // replacing it.
    const float kern =
        static_cast<float>(pos[i].x_advance - hb_font_get_glyph_h_advance(font, info[i].codepoint)) / 64.f;
    pen += hinted + (kerning ? kern : 0);
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  // The face belongs to the library, so it is released first.
  FT_Done_Face(ft);
  FT_Done_FreeType(library);
  return pens;
}

std::vector<float> LaidOutPens(const std::string& text, bool kerning, int* quads) {
  TextSettings s;
  s.font = DefaultFonts::Sans();
  s.fontSize = kPixels;
  // Wide enough to keep each text on one line; a wrap would send the pen back to the left edge and
  // break the comparison.
  s.generationExtents = {2000, 100};
  s.pivot = {0, 1};
  s.kerning = kerning;
  TextLayouter g;
  g.Populate(text, s);
  std::vector<float> pens;
  // Positions are taken relative to the first character, to match reference pens that start at 0.
  for (const TextCharacterInfo& c : g.layout().characters)
    pens.push_back(c.cursorPos.x - g.layout().characters[0].cursorPos.x);
  *quads = g.layout().quadCount();
  return pens;
}

}  // namespace

TEST(KerningTest, PensFollowFreeTypeAdvancesAndHarfBuzzKerning) {
  for (const char* text : {"AVATAR To We Ly", "Yo, Tâ VA", "office ffl fi"}) {
    for (bool kerning : {true, false}) {
      SCOPED_TRACE(std::string(text) + (kerning ? ", kerned" : ", plain"));
      int quads = 0;
      const std::u32string cps = engine::utf8::Decode(text);
      EXPECT_EQ(LaidOutPens(text, kerning, &quads), ReferencePens(cps, kerning));
      int visible = 0;
      // Spaces have a pen position but no quad: "AVATAR To We Ly" has 15 characters and 12 visible
      // ones.
      for (char32_t c : cps) visible += !IsWhiteSpace(c);
      EXPECT_EQ(quads, visible);  // no ligature: a quad per character
    }
  }
}

TEST(KerningTest, KernedCapitalsSitCloser) {
  int quads = 0;
  const auto kerned = LaidOutPens("AVATAR", true, &quads);
  const auto plain = LaidOutPens("AVATAR", false, &quads);
  // The last pen is where the final R starts, so it sums the adjustments of the five pairs before
  // it; together they must save more than 3 pixels.
  EXPECT_LT(kerned.back(), plain.back() - 3);
}
