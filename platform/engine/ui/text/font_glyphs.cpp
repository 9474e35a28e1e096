#include "engine/ui/text/font_glyphs.h"

#include <map>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/default_fonts.h"

namespace engine {

namespace {

// Fonts in use, by address; an entry lives as long as someone holds its
// glyphs (which hold the font, so the address is not reused meanwhile).
std::map<const Font*, std::weak_ptr<FontGlyphs>>& Live() {
  static auto* live = new std::map<const Font*, std::weak_ptr<FontGlyphs>>();
  return *live;
}

}  // namespace

std::shared_ptr<FontGlyphs> FontGlyphs::For(const std::shared_ptr<const Font>& font, std::string* error) {
  if (!font) {
    if (error) *error = "no font";
    return nullptr;
  }
  auto& live = Live();
  if (auto it = live.find(font.get()); it != live.end())
    if (auto glyphs = it->second.lock()) return glyphs;
  auto face = FontFace::Open(font->data(), font->name, error);
  if (!face) return nullptr;
  std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<FontGlyphs> glyphs(new FontGlyphs(font, std::move(face)));
  live[font.get()] = glyphs;
  return glyphs;
}

FontGlyphs::FontGlyphs(std::shared_ptr<const Font> font, std::unique_ptr<FontFace> face)
    : font_(std::move(font)), face_(std::move(face)), atlas_("Font Texture " + font_->name) {}

FontGlyphs::~FontGlyphs() = default;

FaceLineMetrics FontGlyphs::LineMetrics(int pixelSize) {
  auto [it, added] = lines_.try_emplace(pixelSize);
  if (added) it->second = face_->LineMetrics(pixelSize);
  return it->second;
}

const Glyph& FontGlyphs::Load(SizeCache& cache, char32_t codepoint, int pixelSize, FontStyle style) {
  auto [it, added] = cache.glyphs.try_emplace(codepoint);
  Glyph& glyph = it->second;
  if (codepoint < 256) cache.latin[codepoint] = &glyph;
  if (!added) return glyph;
  ++glyphLoads_;
  FontFace* face = face_.get();
  if (!face->HasGlyph(codepoint) && codepoint > 0x7F) {
    FontFace* fallback = DefaultFonts::Fallback();
    if (fallback && fallback->HasGlyph(codepoint)) {
      face = fallback;
      glyph.fromFallback = true;
    }
  }
  if (!face->Render(codepoint, pixelSize, style, scratch_)) return glyph;  // nothing to draw, no advance
  glyph.advance = scratch_.advance;
  glyph.left = scratch_.left;
  glyph.top = scratch_.top;
  if (scratch_.width > 0 && scratch_.height > 0) {
    bool grew = false;
    if (atlas_.Add(scratch_.width, scratch_.height, scratch_.coverage.data(), &glyph.atlasX, &glyph.atlasY, &grew)) {
      glyph.width = scratch_.width;
      glyph.height = scratch_.height;
    } else {
      Log::Error("Font '" + font_->name + "': the font texture is full; a glyph of size " +
                 std::to_string(pixelSize) + " is not drawn");
    }
    // A listener may lay text out again (adding glyphs): the reference
    // handed back stays valid, unordered_map nodes and size caches do not move.
    if (grew) textureRebuilt.Invoke();
  }
  return glyph;
}

}  // namespace engine
