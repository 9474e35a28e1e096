/*
 * Turns the device language into a tag and keeps one ordered list of candidate fonts per tag. A
 * lookup walks that list from the front, skips system fonts that do not claim the character, opens
 * the others as it reaches them, and returns the first face that really has the glyph. Opened
 * faces and failed attempts are remembered in the list, so later lookups change nothing for them.
 */
#include "engine/ui/text/fallback_faces.h"

#include <map>

#include "engine/assets/system_fonts.h"
#include "engine/log.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/font_face.h"

namespace engine {

std::string FontLanguageTag(DeviceLanguage language) {
  switch (language) {
    case DeviceLanguage::Afrikaans: return "af";
    case DeviceLanguage::Arabic: return "ar";
    case DeviceLanguage::Basque: return "eu";
    case DeviceLanguage::Belarusian: return "be";
    case DeviceLanguage::Bulgarian: return "bg";
    case DeviceLanguage::Catalan: return "ca";
    case DeviceLanguage::Chinese: return "zh-tw";  // reported without a script: traditional
    case DeviceLanguage::ChineseTraditional: return "zh-tw";
    case DeviceLanguage::ChineseSimplified: return "zh-cn";
    case DeviceLanguage::Czech: return "cs";
    case DeviceLanguage::Danish: return "da";
    case DeviceLanguage::Dutch: return "nl";
    case DeviceLanguage::Estonian: return "et";
    case DeviceLanguage::Faroese: return "fo";
    case DeviceLanguage::Finnish: return "fi";
    case DeviceLanguage::French: return "fr";
    case DeviceLanguage::German: return "de";
    case DeviceLanguage::Greek: return "el";
    case DeviceLanguage::Hebrew: return "he";
    case DeviceLanguage::Hindi: return "hi";
    case DeviceLanguage::Hungarian: return "hu";
    case DeviceLanguage::Icelandic: return "is";
    case DeviceLanguage::Indonesian: return "id";
    case DeviceLanguage::Italian: return "it";
    case DeviceLanguage::Japanese: return "ja";
    case DeviceLanguage::Korean: return "ko";
    case DeviceLanguage::Latvian: return "lv";
    case DeviceLanguage::Lithuanian: return "lt";
    case DeviceLanguage::Norwegian: return "nb";
    case DeviceLanguage::Polish: return "pl";
    case DeviceLanguage::Portuguese: return "pt";
    case DeviceLanguage::Romanian: return "ro";
    case DeviceLanguage::Russian: return "ru";
    case DeviceLanguage::SerboCroatian: return "sh";
    case DeviceLanguage::Slovak: return "sk";
    case DeviceLanguage::Slovenian: return "sl";
    case DeviceLanguage::Spanish: return "es";
    case DeviceLanguage::Swedish: return "sv";
    case DeviceLanguage::Thai: return "th";
    case DeviceLanguage::Turkish: return "tr";
    case DeviceLanguage::Ukrainian: return "uk";
    case DeviceLanguage::Vietnamese: return "vi";
    case DeviceLanguage::English:
    // Both leave the switch for the final return, as would a value without a case.
    case DeviceLanguage::Unknown: break;
  }
  return "en";
}

std::string DeviceFontLanguage() { return FontLanguageTag(Application::systemLanguage()); }

FallbackFaces& FallbackFaces::For(const std::string& language) {
  // Never freed, so references handed out stay valid; a new tag adds an entry and moves no
  // existing list.
  static auto* lists = new std::map<std::string, std::unique_ptr<FallbackFaces>>();
  auto& slot = (*lists)[language];
  if (!slot) slot.reset(new FallbackFaces(language));
  return *slot;
}

FallbackFaces::FallbackFaces(const std::string& language) {
  for (const SystemFont& f : SystemFonts::FallbackFor(language)) {
    Candidate c;
    // Points into the list FallbackFor returned, which must outlive this candidate.
    c.font = &f;
    candidates_.push_back(std::move(c));
  }
  // Without fontconfig's list (or past its end) the fonts the build installs.
  for (FontFace* face : {DefaultFonts::SansFace(), DefaultFonts::Fallback()}) {
    if (!face) continue;
    Candidate c;
    // With font left null, FaceFor skips the coverage test and Open returns this borrowed face
    // directly.
    c.lastResort = face;
    candidates_.push_back(std::move(c));
  }
}

FontFace* FallbackFaces::Open(Candidate& c) {
  if (c.lastResort) return c.lastResort;
  // The failed flag keeps an unreadable file from being opened, and warned about, again for each
  // character that reaches it.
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
    // Coverage is known without opening the file: if the first two fonts lack a character and the
    // third covers it, only the third is opened.
    if (c.font && !c.font->Covers(codepoint)) continue;
    FontFace* face = Open(c);
    // The opened face has the last word: when it could not be opened or lacks the glyph after all,
    // the search goes on with the next candidate.
    if (face && face->HasGlyph(codepoint)) return face;
  }
  return nullptr;
}

}  // namespace engine
