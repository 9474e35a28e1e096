#pragma once
// The fonts every text can rely on: DejaVu Sans when a text names none, and
// the last faces a character falls back to (DejaVu Sans, Droid Sans
// Fallback) when fontconfig offers none that has it. They come from the
// system's font packages and load once.
#include <memory>

namespace engine {

class Font;
class FontFace;

namespace DefaultFonts {

inline constexpr const char* kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kFallbackPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Null (and one error log) when the file is missing.
std::shared_ptr<Font> Sans();
// The faces of the two files; null (and one error log) when a file is missing.
FontFace* SansFace();
FontFace* Fallback();

}  // namespace DefaultFonts
}  // namespace engine
