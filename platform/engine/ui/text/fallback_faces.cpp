#include "engine/ui/text/fallback_faces.h"

#include <map>

#include "engine/assets/system_fonts.h"
#include "engine/log.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/font_face.h"

namespace engine {

std::string FontLanguageTag(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::Afrikaans: return "af";
    case SystemLanguage::Arabic: return "ar";
    case SystemLanguage::Basque: return "eu";
    case SystemLanguage::Belarusian: return "be";
    case SystemLanguage::Bulgarian: return "bg";
    case SystemLanguage::Catalan: return "ca";
    case SystemLanguage::Chinese: return "zh-tw";  // reported without a script: traditional
    case SystemLanguage::ChineseTraditional: return "zh-tw";
    case SystemLanguage::ChineseSimplified: return "zh-cn";
    case SystemLanguage::Czech: return "cs";
    case SystemLanguage::Danish: return "da";
    case SystemLanguage::Dutch: return "nl";
    case SystemLanguage::Estonian: return "et";
    case SystemLanguage::Faroese: return "fo";
    case SystemLanguage::Finnish: return "fi";
    case SystemLanguage::French: return "fr";
    case SystemLanguage::German: return "de";
    case SystemLanguage::Greek: return "el";
    case SystemLanguage::Hebrew: return "he";
    case SystemLanguage::Hindi: return "hi";
    case SystemLanguage::Hungarian: return "hu";
    case SystemLanguage::Icelandic: return "is";
    case SystemLanguage::Indonesian: return "id";
    case SystemLanguage::Italian: return "it";
    case SystemLanguage::Japanese: return "ja";
    case SystemLanguage::Korean: return "ko";
    case SystemLanguage::Latvian: return "lv";
    case SystemLanguage::Lithuanian: return "lt";
    case SystemLanguage::Norwegian: return "nb";
    case SystemLanguage::Polish: return "pl";
    case SystemLanguage::Portuguese: return "pt";
    case SystemLanguage::Romanian: return "ro";
    case SystemLanguage::Russian: return "ru";
    case SystemLanguage::SerboCroatian: return "sh";
    case SystemLanguage::Slovak: return "sk";
    case SystemLanguage::Slovenian: return "sl";
    case SystemLanguage::Spanish: return "es";
    case SystemLanguage::Swedish: return "sv";
    case SystemLanguage::Thai: return "th";
    case SystemLanguage::Turkish: return "tr";
    case SystemLanguage::Ukrainian: return "uk";
    case SystemLanguage::Vietnamese: return "vi";
    case SystemLanguage::English:
    case SystemLanguage::Unknown: break;
  }
  return "en";
}

std::string DeviceFontLanguage() { return FontLanguageTag(Application::systemLanguage()); }

FallbackFaces& FallbackFaces::For(const std::string& language) {
  static auto* lists = new std::map<std::string, std::unique_ptr<FallbackFaces>>();
  auto& slot = (*lists)[language];
  if (!slot) slot.reset(new FallbackFaces(language));
  return *slot;
}

FallbackFaces::FallbackFaces(const std::string& language) {
  for (const SystemFont& f : SystemFonts::FallbackFor(language)) {
    Candidate c;
    c.font = &f;
    candidates_.push_back(std::move(c));
  }
  // Without fontconfig's list (or past its end) the fonts the build installs.
  for (FontFace* face : {DefaultFonts::SansFace(), DefaultFonts::Fallback()}) {
    if (!face) continue;
    Candidate c;
    c.lastResort = face;
    candidates_.push_back(std::move(c));
  }
}

FontFace* FallbackFaces::Open(Candidate& c) {
  if (c.lastResort) return c.lastResort;
  if (!c.face && !c.failed) {
    std::string error;
    c.face = FontFace::OpenFile(c.font->path, c.font->index, c.font->family, &error);
    if (!c.face) {
      c.failed = true;
      Log::Warning("Fallback font: " + error);
    }
  }
  return c.face.get();
}

FontFace* FallbackFaces::FaceFor(char32_t codepoint) {
  for (Candidate& c : candidates_) {
    if (c.font && !c.font->Covers(codepoint)) continue;
    FontFace* face = Open(c);
    if (face && face->HasGlyph(codepoint)) return face;
  }
  return nullptr;
}

}  // namespace engine
