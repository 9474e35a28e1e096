#pragma once
// One FreeType face over a font file's bytes. The bytes must outlive the
// face (a Font keeps them at one address). FreeType stays inside the .cpp.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text/font_style.h"

namespace engine {

// Vertical metrics of a face at one pixel size, in pixels.
struct FaceLineMetrics {
  float ascender = 0;   // above the baseline
  float descender = 0;  // below it, negative
  float lineHeight = 0;
};

// A rendered glyph: its advance and an 8-bit coverage bitmap, rows top-down,
// placed `left` right of the pen and `top` above the baseline.
struct RenderedGlyph {
  float advance = 0;
  int left = 0, top = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width * height
};

class FontFace {
 public:
  // Null and a one-line error naming `name` when FreeType cannot read the
  // bytes; `index` picks the face of a collection.
  static std::unique_ptr<FontFace> Open(std::string_view bytes, const std::string& name, std::string* error,
                                        int index = 0);
  // The same, reading the file as FreeType needs it (for large system fonts).
  static std::unique_ptr<FontFace> OpenFile(const std::string& path, int index, const std::string& name,
                                            std::string* error);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& name() const { return name_; }
  bool HasGlyph(char32_t codepoint) const;
  FaceLineMetrics LineMetrics(int pixelSize);
  // The glyph of `codepoint` (the missing-glyph box when the face lacks it);
  // false only when FreeType fails.
  bool Render(char32_t codepoint, int pixelSize, FontStyle style, RenderedGlyph& out);
  // What kerning adds to the advance of each of `count` characters set side
  // by side, in pixels (multiples of 1/64): the run shaped by HarfBuzz with
  // kerning on and ligatures off, hinted as Render's advances. All zero
  // where shaping does not keep one glyph per character.
  void Kerning(const char32_t* codepoints, int count, int pixelSize, float* out);

 private:
  FontFace() = default;
  static std::unique_ptr<FontFace> Adopt(void* face, const std::string& name, std::string* error);
  void Shape(const char32_t* codepoints, int count, int pixelSize, float* out);
  void SetSize(int pixelSize);
  struct Impl;
  Impl* impl_ = nullptr;
  std::string name_;
};

}  // namespace engine
