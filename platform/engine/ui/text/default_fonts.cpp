/*
 * Loads the two font files on first request and keeps each result, good or failed, in a
 * function-local static until the process ends. A failed load is therefore logged once and not
 * tried again.
 */
#include "engine/ui/text/default_fonts.h"

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/font_face.h"

namespace engine::DefaultFonts {

namespace {

// The face reads its bytes in place: they live as long as the face.
struct Loaded {
  std::shared_ptr<Font> font;
  std::unique_ptr<FontFace> face;
};

// The result itself is never null: a failure at either step leaves its face null, so callers read
// the face without checking the struct.
const Loaded* Load(const char* path, const char* what) {
  auto* l = new Loaded();
  std::string error;
  l->font = Font::FromFile(path, &error);
  if (l->font) l->face = FontFace::Open(l->font->data(), l->font->name, &error);
  if (!l->face) Log::Error(std::string(what) + ": " + error);
  return l;
}

}  // namespace

std::shared_ptr<Font> Sans() {
  static const std::shared_ptr<Font> font = [] {
    std::string error;
    auto f = Font::FromFile(kSansPath, &error);
    if (!f) Log::Error("Default font: " + error);
    return f;
  }();
  return font;
}

FontFace* SansFace() {
  static const Loaded* loaded = Load(kSansPath, "Default font");
  return loaded->face.get();
}

FontFace* Fallback() {
  static const Loaded* loaded = Load(kFallbackPath, "Fallback font");
  return loaded->face.get();
}

}  // namespace engine::DefaultFonts
