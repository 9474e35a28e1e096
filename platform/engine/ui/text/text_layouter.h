#pragma once
// Lays texts out and keeps the last layout: Populate lays out again only
// when the text or the settings differ from the last call (or after
// Invalidate, when the font texture was rebuilt).
//
//   TextLayouter generator;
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

#include "engine/ui/text/line_breaks.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layout.h"
#include "engine/ui/text/text_settings.h"

namespace engine {

class FontGlyphs;
struct Glyph;

class TextLayouter {
 public:
  TextLayouter();
  ~TextLayouter();
  TextLayouter(const TextLayouter&) = delete;
  TextLayouter& operator=(const TextLayouter&) = delete;

  // True when it laid the text out anew. A font without a usable face lays
  // out nothing and logs one error per font.
  bool Populate(std::string_view text, const TextSettings& settings);
  void Invalidate() { valid_ = false; }
  const TextLayout& layout() const { return layout_; }
  // The glyphs of the font of the last layout (null before, or without a font).
  const std::shared_ptr<FontGlyphs>& glyphs() const { return glyphs_; }
  // Layouts made so far.
  int64_t layoutCount() const { return layoutCount_; }

  // In pixels, through the cached layout.
  float GetPreferredWidth(std::string_view text, const TextSettings& settings);
  float GetPreferredHeight(std::string_view text, const TextSettings& settings);

 private:
  struct Line {
    int begin = 0, end = 0;  // into markup_.chars
    int decidedAt = 0;       // the character whose turn closed the line
    int trimmedEnd = 0;      // end without the white space at the end
    int firstQuad = 0;
    float width = 0;
    float height = 0, ascender = 0, top = 0;
  };
  // Where re-breaking an edited text may stop: a line starting at or after
  // `from` where an old line started `shift` characters earlier goes on as
  // the old lines did.
  struct Resync {
    int from = 0, shift = 0;
    const std::vector<Line>* old = nullptr;
    int OldLineAt(int begin) const;  // -1: none
  };
  // What placing the lines needs.
  struct Frame {
    float width = 0, rectLeft = 0, yOffset = 0, invW = 1, invH = 1;
    Vector2 anchor{};
    Rgba8 baseColor{};
    bool pixelSnap = true;
  };
  bool UseFont(const TextSettings& settings);
  void Measure(const TextSettings& settings, int size);
  void MeasureChar(size_t i, int px);
  // Adds the kerning of the characters [from, to) to the advances of those
  // before `writeEnd` (the rest is context), run by run of one face and size.
  void ApplyKerning(size_t from, size_t to, size_t writeEnd);
  void BreakLines(float wrapWidth);
  // Breaks from character `begin` on, appending to lines_; the old line it
  // went on as (see Resync), or -1 when it broke to the end.
  int BreakFrom(int begin, float wrapWidth, const Resync* resync);
  void LineHeights(size_t from, size_t to);
  float Stack();  // line tops; the height of all lines
  int ShownLines() const;
  float TextHeight(int shown) const;
  void Generate(const TextSettings& settings);
  void Emit(const TextSettings& settings, int shown, float textHeight);
  Frame FrameFor(const TextSettings& settings, float textHeight);
  TextQuad* EmitLines(const Frame& frame, int from, int to, TextQuad* quad);
  int QuadsIn(int from, int to) const;
  int LineStart(int line) const;
  Rect QuadBounds() const;
  // The edit of a plain text laid out again from its first changed line
  // (text_relayout.cpp); false when only a whole layout will do.
  bool Relayout();
  bool PlainLayout() const;
  float WidestFromLines() const;
  float Advance(size_t i) const { return advanceOf_[i]; }
  // Advances of chars [from, to).
  float Width(int from, int to) const { return prefix_[static_cast<size_t>(to)] - prefix_[static_cast<size_t>(from)]; }

  std::string text_;
  TextSettings settings_;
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
  // What line breaking and meshing ask of each character, worked out once.
  static constexpr uint8_t kWhite = 1, kLineBreak = 4;
  std::vector<uint8_t> classOf_;
  LineBreaks lineBreaks_;
  std::u32string runText_;
  std::vector<float> runKerning_;
  std::vector<float> prefix_;  // prefix_[i]: advances of chars [0, i)
  bool oneSize_ = true;
  std::vector<Line> lines_;
  float scale_ = 1;
  int baseSize_ = 0;
  float widestUnwrapped_ = 0;
  // What an edit needs of the last layout: whether it may start from it
  // (a plain text: no tags, every line shown, exact sums of advances) and
  // the atlas size its texture coordinates were made for.
  bool plain_ = false;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  std::u32string editedCodepoints_;
  std::vector<Line> oldLines_;
};

}  // namespace engine
