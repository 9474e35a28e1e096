#pragma once
// What a Font needs to be laid out and drawn: its FreeType face, the faces
// it falls back to for characters it lacks (per character, chosen for a
// language, see FallbackFaces), a glyph cache per (pixel size, style) and
// one atlas texture for all of them. Made once per Font and language and
// shared by everyone laying it out:
//
//   auto glyphs = FontGlyphs::For(font, &error);   // null: no usable face
//   const Glyph& g = glyphs->GetGlyph(U'A', 14, FontStyle::Normal);
//   glyphs->face(g.face)->name();                   // the face that draws it
//
// A character no face has is drawn as the font's missing-glyph box and
// logged once per font and character.
//
// The atlas grows as glyphs are added; `textureRebuilt` then tells every
// user that the texture coordinates of the glyphs changed.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/event.h"
#include "engine/ui/text/font_atlas.h"
#include "engine/ui/text/font_face.h"

namespace engine {

class Font;

struct Glyph {
  float advance = 0;      // pixels
  int left = 0, top = 0;  // bitmap's top-left from the pen on the baseline
  int width = 0, height = 0;
  int atlasX = 0, atlasY = 0;  // bottom-left texel in the atlas
  uint8_t face = 0;            // FontGlyphs::face(): 0 the font's own, else a fallback
};

class FontGlyphs {
 public:
  // For the device's language.
  static std::shared_ptr<FontGlyphs> For(const std::shared_ptr<const Font>& font, std::string* error);
  // `language` a fontconfig language tag ("ja").
  static std::shared_ptr<FontGlyphs> For(const std::shared_ptr<const Font>& font, const std::string& language,
                                         std::string* error);
  ~FontGlyphs();

  const Font& font() const { return *font_; }
  const std::string& language() const { return language_; }
  FontAtlas& atlas() { return atlas_; }
  // The metrics of the font's own face (0) or of a fallback a glyph names.
  FaceLineMetrics LineMetrics(int pixelSize, uint8_t face = 0);
  FontFace* face(uint8_t index) const { return faces_[index]; }
  // Loads, renders and packs the glyph the first time it is asked for.
  const Glyph& GetGlyph(char32_t codepoint, int pixelSize, FontStyle style) {
    const uint32_t key = SizeKey(pixelSize, style);
    if (key != lastKey_ || !last_) {
      auto& slot = sizes_[key];
      if (!slot) slot = std::make_unique<SizeCache>();
      last_ = slot.get();
      lastKey_ = key;
    }
    if (codepoint < 256 && last_->latin[codepoint]) return *last_->latin[codepoint];
    return Load(*last_, codepoint, pixelSize, style);
  }

  // The atlas grew: every glyph's texture coordinates changed.
  Event<> textureRebuilt;
  // FreeType glyph loads so far (the cache's misses).
  int64_t glyphLoads() const { return glyphLoads_; }

 private:
  FontGlyphs(std::shared_ptr<const Font> font, std::unique_ptr<FontFace> face, std::string language);
  // The index in faces_ of the face that draws `codepoint`.
  uint8_t FaceFor(char32_t codepoint);

  // The glyphs of one pixel size and style; Latin-1 ones by index, as
  // layout asks for them once per character.
  struct SizeCache {
    std::array<const Glyph*, 256> latin{};
    std::unordered_map<char32_t, Glyph> glyphs;
  };
  static uint32_t SizeKey(int pixelSize, FontStyle style) {
    return (static_cast<uint32_t>(pixelSize) << 8) | static_cast<uint32_t>(style);
  }
  const Glyph& Load(SizeCache& cache, char32_t codepoint, int pixelSize, FontStyle style);

  std::shared_ptr<const Font> font_;
  std::unique_ptr<FontFace> face_;
  std::string language_;
  std::vector<FontFace*> faces_;  // face_ first, then the fallbacks used so far
  std::unordered_set<char32_t> reportedMissing_;
  FontAtlas atlas_;
  std::unordered_map<uint32_t, std::unique_ptr<SizeCache>> sizes_;
  uint32_t lastKey_ = 0;
  SizeCache* last_ = nullptr;
  std::unordered_map<uint32_t, FaceLineMetrics> lines_;
  RenderedGlyph scratch_;
  int64_t glyphLoads_ = 0;
};

}  // namespace engine
