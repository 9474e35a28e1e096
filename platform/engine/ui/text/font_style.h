#pragma once
#include <cstdint>

namespace engine {

// Bold and italic are drawn from the regular outline (emboldened, slanted),
// so every font has all four.
enum class FontStyle : uint8_t { Normal, Bold, Italic, BoldAndItalic };

inline constexpr bool IsBold(FontStyle s) { return s == FontStyle::Bold || s == FontStyle::BoldAndItalic; }
inline constexpr bool IsItalic(FontStyle s) { return s == FontStyle::Italic || s == FontStyle::BoldAndItalic; }
inline constexpr FontStyle MakeFontStyle(bool bold, bool italic) {
  return bold ? (italic ? FontStyle::BoldAndItalic : FontStyle::Bold)
              : (italic ? FontStyle::Italic : FontStyle::Normal);
}

}  // namespace engine
