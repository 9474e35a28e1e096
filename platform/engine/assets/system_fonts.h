#pragma once
// The fonts installed on the system, found through fontconfig: a family by
// name (for ".font" references) and, per language, the faces that together
// cover the most characters, best first (for per-character fallback).
//
//   auto file = SystemFonts::FindFamily("Noto Sans CJK JP", "ja", &error);
//   for (const SystemFont& f : SystemFonts::FallbackFor("ko")) if (f.Covers(U'한')) ...
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct SystemFont {
  std::string path;    // the font file
  int index = 0;       // the face inside a collection (.ttc)
  std::string family;  // fontconfig's first family name
  // The characters the face has, as fontconfig recorded them.
  bool Covers(char32_t codepoint) const;
  std::shared_ptr<const void> charset;
};

namespace SystemFonts {

// The regular face of `family` (compared ignoring case), preferring the one
// made for `language` (a fontconfig language tag, "ja"; may be empty).
// Nullopt and the reason in `error` when no installed font has that family.
std::optional<SystemFont> FindFamily(const std::string& family, const std::string& language, std::string* error);

// Regular sans-serif faces sorted by fontconfig for `language`, each one
// adding characters the ones before lack. Worked out once per language.
const std::vector<SystemFont>& FallbackFor(const std::string& language);

}  // namespace SystemFonts
}  // namespace engine
