#pragma once
// What a text is laid out with. Sizes are in the text's local units; the
// layout works in pixels (local units x scaleFactor), so a canvas scaled up
// gets glyphs rasterised at its real size.
#include <memory>

#include "engine/math.h"
#include "engine/ui/text/font_style.h"

namespace engine {

class Font;

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

// Wrap: lines break at the rectangle's width. Overflow: only at line breaks.
enum class HorizontalWrapMode { Wrap, Overflow };
// Truncate: lines that do not fit below the rectangle are left out.
enum class VerticalWrapMode { Truncate, Overflow };

// The point of the rectangle an alignment holds the text to: (0, 1) for
// UpperLeft ... (1, 0) for LowerRight.
Vector2 TextAnchorPivot(TextAlign alignment);

struct TextSettings {
  std::shared_ptr<const Font> font;
  int fontSize = 14;
  FontStyle fontStyle = FontStyle::Normal;
  Color color = Color::white();
  Vector2 generationExtents{};  // the rectangle's size
  Vector2 pivot{0.5f, 0.5f};    // vertices are relative to this point of it
  TextAlign textAnchor = TextAlign::UpperLeft;
  float lineSpacing = 1;
  bool richText = true;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  bool bestFit = false;
  int bestFitMinSize = 10;
  int bestFitMaxSize = 40;
  float scaleFactor = 1;
  bool pixelSnap = true;      // line and glyph origins on whole pixels
  bool kerning = true;        // pairs of characters set closer or apart as the font says
  bool updateBounds = false;  // fill TextLayout::bounds
  bool labelTags = false;     // <link>, <space>, <voffset>, <sup> (rich-text labels)

  bool operator==(const TextSettings&) const = default;
};

}  // namespace engine
