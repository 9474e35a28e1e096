/*
 * Loads two system fonts on first request and keeps the outcome for the life of the process, so a
 * failed load is logged once and not tried again.
 */
#include "engine/ui/text/default_fonts.h"

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/font_face.h"

namespace engine::DefaultFonts {

std::shared_ptr<Font> Sans() {
  static const std::shared_ptr<Font> font = [] {
    std::string error;
    auto f = Font::FromFile(kSansPath, &error);
    if (!f) Log::Error("Default font: " + error);
    return f;
  }();
  return font;
}

FontFace* Fallback() {
  // The face reads its bytes in place: they live as long as the face.
  struct Loaded {
    std::shared_ptr<Font> font;
    std::unique_ptr<FontFace> face;
  };
  static const Loaded* loaded = [] {
    // Never deleted, so the face and the bytes it reads stay usable even while static objects are
    // destroyed at exit.
    auto* l = new Loaded();
    std::string error;
    l->font = Font::FromFile(kFallbackPath, &error);
    if (l->font) l->face = FontFace::Open(l->font->data(), l->font->name, &error);
    if (!l->face) Log::Error("Fallback font: " + error);
    return l;
  }();
  return loaded->face.get();
}

}  // namespace engine::DefaultFonts
