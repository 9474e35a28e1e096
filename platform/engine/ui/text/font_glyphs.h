#pragma once
// What a Font needs to be laid out and drawn: its FreeType face, the CJK
// fallback face for characters it lacks, a glyph cache per (pixel size,
// style) and one atlas texture for all of them. Made once per Font and
// shared by everyone laying it out:
//
//   auto glyphs = FontGlyphs::For(font, &error);   // null: no usable face
//   const Glyph& g = glyphs->GetGlyph(U'A', 14, FontStyle::Normal);
//
// The atlas grows as glyphs are added; `textureRebuilt` then tells every
// user that the texture coordinates of the glyphs changed.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/event.h"
#include "engine/ui/text/font_atlas.h"
#include "engine/ui/text/font_face.h"

namespace engine {

class Font;

struct Glyph {
  float advance = 0;        // pixels
  int left = 0, top = 0;    // bitmap's top-left from the pen on the baseline
  int width = 0, height = 0;
  int atlasX = 0, atlasY = 0;  // bottom-left texel in the atlas
  bool fromFallback = false;
};

class FontGlyphs {
 public:
  static std::shared_ptr<FontGlyphs> For(const std::shared_ptr<const Font>& font, std::string* error);
  ~FontGlyphs();

  const Font& font() const { return *font_; }
  FontAtlas& atlas() { return atlas_; }
  FaceLineMetrics LineMetrics(int pixelSize);
  // Loads, renders and packs the glyph the first time it is asked for.
  const Glyph& GetGlyph(char32_t codepoint, int pixelSize, FontStyle style);

  // The atlas grew: every glyph's texture coordinates changed.
  Event<> textureRebuilt;
  // FreeType glyph loads so far (the cache's misses).
  int64_t glyphLoads() const { return glyphLoads_; }

 private:
  FontGlyphs(std::shared_ptr<const Font> font, std::unique_ptr<FontFace> face);

  static uint64_t Key(char32_t codepoint, int pixelSize, FontStyle style) {
    return (static_cast<uint64_t>(codepoint) << 24) | (static_cast<uint64_t>(pixelSize & 0xFFFF) << 8) |
           static_cast<uint64_t>(style);
  }

  std::shared_ptr<const Font> font_;
  std::unique_ptr<FontFace> face_;
  FontAtlas atlas_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  std::unordered_map<int, FaceLineMetrics> lines_;
  RenderedGlyph scratch_;
  int64_t glyphLoads_ = 0;
};

}  // namespace engine
