#include "engine/ui/text/font_glyphs.h"

#include <cstdio>
#include <map>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/fallback_faces.h"

namespace engine {

namespace {

using LiveKey = std::pair<const Font*, std::string>;

// Fonts in use, by address and language; an entry lives as long as someone
// holds its glyphs (which hold the font, so the address is not reused
// meanwhile).
std::map<LiveKey, std::weak_ptr<FontGlyphs>>& Live() {
  static auto* live = new std::map<LiveKey, std::weak_ptr<FontGlyphs>>();
  return *live;
}

// Characters that are not drawn, or drawn by whatever face the text uses:
// no fallback face is looked for, and their absence is not reported.
bool Unshown(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

}  // namespace

std::shared_ptr<FontGlyphs> FontGlyphs::For(const std::shared_ptr<const Font>& font, std::string* error) {
  return For(font, DeviceFontLanguage(), error);
}

std::shared_ptr<FontGlyphs> FontGlyphs::For(const std::shared_ptr<const Font>& font, const std::string& language,
                                            std::string* error) {
  if (!font) {
    if (error) *error = "no font";
    return nullptr;
  }
  auto& live = Live();
  LiveKey key{font.get(), language};
  if (auto it = live.find(key); it != live.end())
    if (auto glyphs = it->second.lock()) return glyphs;
  auto face = FontFace::Open(font->data(), font->name, error, font->faceIndex());
  if (!face) return nullptr;
  std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
  std::shared_ptr<FontGlyphs> glyphs(new FontGlyphs(font, std::move(face), language));
  live[key] = glyphs;
  return glyphs;
}

FontGlyphs::FontGlyphs(std::shared_ptr<const Font> font, std::unique_ptr<FontFace> face, std::string language)
    : font_(std::move(font)),
      face_(std::move(face)),
      language_(std::move(language)),
      faces_{face_.get()},
      atlas_("Font Texture " + font_->name) {}

FontGlyphs::~FontGlyphs() = default;

FaceLineMetrics FontGlyphs::LineMetrics(int pixelSize, uint8_t face) {
  auto [it, added] = lines_.try_emplace((static_cast<uint32_t>(pixelSize) << 8) | face);
  if (added) it->second = faces_[face]->LineMetrics(pixelSize);
  return it->second;
}

uint8_t FontGlyphs::FaceFor(char32_t codepoint) {
  if (face_->HasGlyph(codepoint) || Unshown(codepoint)) return 0;
  FontFace* fallback = FallbackFaces::For(language_).FaceFor(codepoint);
  if (!fallback) {
    if (reportedMissing_.insert(codepoint).second) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(codepoint));
      Log::Warning("Font '" + font_->name + "': no installed font has " + hex +
                   "; it is drawn as the missing-glyph box");
    }
    return 0;
  }
  for (size_t i = 1; i < faces_.size(); ++i)
    if (faces_[i] == fallback) return static_cast<uint8_t>(i);
  if (faces_.size() > 255) return 0;  // more faces than a glyph can name: the box
  faces_.push_back(fallback);
  return static_cast<uint8_t>(faces_.size() - 1);
}

const Glyph& FontGlyphs::Load(SizeCache& cache, char32_t codepoint, int pixelSize, FontStyle style) {
  auto [it, added] = cache.glyphs.try_emplace(codepoint);
  Glyph& glyph = it->second;
  if (codepoint < 256) cache.latin[codepoint] = &glyph;
  if (!added) return glyph;
  ++glyphLoads_;
  glyph.face = FaceFor(codepoint);
  FontFace* face = faces_[glyph.face];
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
      Log::Error("Font '" + font_->name + "': the font texture is full; a glyph of size " + std::to_string(pixelSize) +
                 " is not drawn");
    }
    // A listener may lay text out again (adding glyphs): the reference
    // handed back stays valid, unordered_map nodes and size caches do not move.
    if (grew) textureRebuilt.Invoke();
  }
  return glyph;
}

}  // namespace engine
