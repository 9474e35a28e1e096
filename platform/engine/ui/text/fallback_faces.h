#pragma once
// The faces a font falls back to for characters it lacks, per language:
// the installed sans-serif faces as fontconfig sorts them for the language
// (coverage first), then the last-resort faces (DejaVu Sans, Droid Sans
// Fallback). Faces open when a character first needs them and stay open for
// the process.
//
//   FontFace* face = FallbackFaces::For("ja").FaceFor(U'한');   // null: none has it
#include <memory>
#include <string>
#include <vector>

#include "engine/device/application.h"

namespace engine {

class FontFace;
struct SystemFont;

// The language fallback faces are chosen for: a fontconfig language tag.
std::string FontLanguageTag(DeviceLanguage language);
// The device's, as the platform profile reports it.
std::string DeviceFontLanguage();

class FallbackFaces {
 public:
  static FallbackFaces& For(const std::string& language);
  // The first face of the list that has `codepoint`; null when none has.
  FontFace* FaceFor(char32_t codepoint);

 private:
  explicit FallbackFaces(const std::string& language);
  struct Candidate {
    const SystemFont* font = nullptr;  // null for a last-resort face
    std::unique_ptr<FontFace> face;    // opened on first use
    FontFace* lastResort = nullptr;
    bool failed = false;
  };
  FontFace* Open(Candidate& c);
  std::vector<Candidate> candidates_;
};

}  // namespace engine
