#pragma once
// Lays texts out and keeps the last layout: Populate lays out again only
// when the text or the settings differ from the last call (or after
// Invalidate, when the font texture was rebuilt).
//
//   TextGenerator generator;
//   generator.Populate("Hello <b>you</b>", settings);
//   const TextLayout& layout = generator.layout();   // layout.vertex(i), ...
//
// Best fit picks the largest size between the minimum and the maximum at
// which every line fits the rectangle (the minimum when none does; a
// minimum above the maximum counts as both).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_generation_settings.h"
#include "engine/ui/text/text_layout.h"

namespace engine {

class FontGlyphs;
struct Glyph;

class TextGenerator {
 public:
  TextGenerator();
  ~TextGenerator();
  TextGenerator(const TextGenerator&) = delete;
  TextGenerator& operator=(const TextGenerator&) = delete;

  // True when it laid the text out anew. A font without a usable face lays
  // out nothing and logs one error per font.
  bool Populate(std::string_view text, const TextGenerationSettings& settings);
  void Invalidate() { valid_ = false; }
  const TextLayout& layout() const { return layout_; }
  // The glyphs of the font of the last layout (null before, or without a font).
  const std::shared_ptr<FontGlyphs>& glyphs() const { return glyphs_; }
  // Layouts made so far.
  int64_t layoutCount() const { return layoutCount_; }

  // In pixels, through the cached layout.
  float GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

 private:
  struct Line {
    int begin = 0, end = 0;  // into markup_.chars
    float width = 0;
    float height = 0, ascender = 0, top = 0;
  };
  bool UseFont(const TextGenerationSettings& settings);
  void Measure(const TextGenerationSettings& settings, int size);
  void BreakLines(float wrapWidth);
  void Generate(const TextGenerationSettings& settings);
  void Emit(const TextGenerationSettings& settings, int shown, float textHeight);
  float Advance(size_t i) const { return advanceOf_[i]; }
  // Advances of chars [from, to).
  float Width(int from, int to) const { return prefix_[static_cast<size_t>(to)] - prefix_[static_cast<size_t>(from)]; }

  std::string text_;
  TextGenerationSettings settings_;
  bool valid_ = false;
  int64_t layoutCount_ = 0;
  TextLayout layout_;

  std::shared_ptr<FontGlyphs> glyphs_;
  const Font* failedFont_ = nullptr;
  std::u32string codepoints_;
  MarkupResult markup_;
  std::vector<const Glyph*> glyphOf_;
  std::vector<int> pixelSizeOf_;
  std::vector<float> advanceOf_;
  std::vector<float> prefix_;  // prefix_[i]: advances of chars [0, i)
  bool oneSize_ = true;
  std::vector<Line> lines_;
  float scale_ = 1;
  int baseSize_ = 0;
  float widestUnwrapped_ = 0;
};

}  // namespace engine
