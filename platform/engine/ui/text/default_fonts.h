#pragma once
// The fonts every text can rely on: DejaVu Sans when a text names none, and
// Droid Sans Fallback for the characters (Chinese, Japanese) a font lacks.
// Both come from the system's font packages and load once.
#include <memory>

namespace engine {

class Font;
class FontFace;

namespace DefaultFonts {

inline constexpr const char* kSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kFallbackPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Null (and one error log) when the file is missing.
std::shared_ptr<Font> Sans();
// The fallback face; null (and one error log) when the file is missing.
FontFace* Fallback();

}  // namespace DefaultFonts
}  // namespace engine
