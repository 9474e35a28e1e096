/*
 * Turns a string and its settings into positioned, textured quads, with line, character and link
 * records beside them. Populate() returns early when text and settings match the last call;
 * otherwise Generate() picks the font's glyphs, decodes the text, measures it, breaks it into
 * lines, stacks them and emits the quads. Measure() fills per-character arrays that BreakLines()
 * and Emit() read, so it must run first, and again after each change of size. The result is in
 * pixels, with y upward and the pivot of the rectangle at the origin.
 */
#include "engine/ui/text/text_generator.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/font_glyphs.h"

namespace engine {

namespace {

constexpr float kFitSlack = 0.01f;  // rounding of sizes must not drop a line

// Characters between which a line may break without white space.
bool IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

}  // namespace

Vector2 TextAnchorPivot(TextAlign a) {
  // Values count row by row from the upper left. Value 5 gives column 2 and row 1, so {1, 0.5}:
  // the right edge at half height.
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, 1.f - static_cast<float>(i / 3) * 0.5f};
}

TextGenerator::TextGenerator() = default;
TextGenerator::~TextGenerator() = default;

bool TextGenerator::UseFont(const TextGenerationSettings& settings) {
  // Zero, negative, infinite and NaN factors all fall back to 1.
  scale_ = settings.scaleFactor > 0 && std::isfinite(settings.scaleFactor) ? settings.scaleFactor : 1.f;
  if (!settings.font) {
    glyphs_.reset();
    return false;
  }
  if (glyphs_ && &glyphs_->font() == settings.font.get()) return true;
  std::string error;
  glyphs_ = FontGlyphs::For(settings.font, &error);
  if (!glyphs_ && failedFont_ != settings.font.get()) {
    failedFont_ = settings.font.get();
    Log::Error("Text layout: " + error);
  }
  return glyphs_ != nullptr;
}


// Glyphs and pixel sizes of every character at base size `size`.
void TextGenerator::Measure(const TextGenerationSettings& settings, int size) {
  MarkupOptions options;
  options.richText = settings.richText;
  options.labelTags = settings.labelTags;
  options.size = size;
  options.style = settings.fontStyle;
  baseSize_ = size;
  ParseMarkup(codepoints_, options, markup_);
  const size_t n = markup_.chars.size();
  glyphOf_.resize(n);
  pixelSizeOf_.resize(n);
  advanceOf_.resize(n);
  // One entry more than there are characters, so Width() can take the end of the text. Advances 5,
  // 7 and 4 give 0, 5, 12, 16, and Width(1, 3) is 16 - 5 = 11.
  prefix_.resize(n + 1);
  prefix_[0] = 0;
  oneSize_ = true;
  int lastSize = -1, px = 1;
  for (size_t i = 0; i < n; ++i) {
    const StyledChar& c = markup_.chars[i];
    if (c.size != lastSize) {
      oneSize_ = oneSize_ && (lastSize < 0 || c.size == lastSize);
      lastSize = c.size;
      // Size 14 at factor 1.5 is 21 pixels; tiny sizes still get one pixel.
      px = std::max(1, static_cast<int>(std::lround(static_cast<float>(c.size) * scale_)));
    }
    pixelSizeOf_[i] = px;
    // The space tag's character lies beyond Unicode and a tab draws nothing, so both borrow the
    // space's glyph.
    const bool blank = c.codepoint == U'\t' || c.codepoint == kSpaceTagChar;
    const Glyph& g = glyphs_->GetGlyph(blank ? U' ' : c.codepoint, px, c.style);
    glyphOf_[i] = &g;
    // A tab is four spaces wide; line breaks take no room.
    const char32_t cp = c.codepoint;
    advanceOf_[i] = cp == U'\n' || cp == U'\r' ? 0.f
                    : cp == U'\t'                ? g.advance * 4
                    : cp == kSpaceTagChar        ? c.space * scale_
                                                 : g.advance;
    prefix_[i + 1] = prefix_[i] + advanceOf_[i];
  }
}

// A greedy pass: characters join the line until one does not fit, and the line then ends at the
// last allowed break. A wrapWidth of 0 or less breaks only at line feeds.
void TextGenerator::BreakLines(float wrapWidth) {
  lines_.clear();
  const auto& chars = markup_.chars;
  const int n = static_cast<int>(chars.size());
  const bool wrap = wrapWidth > 0;
  int begin = 0, lastBreak = -1;
  float pen = 0;
  // The same lines broken only at line breaks, for the preferred width.
  float hardPen = 0, hardWidth = 0;
  widestUnwrapped_ = 0;
  // Ends the line before index `end`. White space at its end stays in the line's range but not in
  // its width, so it does not shift centred or right-aligned lines.
  auto close = [&](int end) {
    Line line;
    line.begin = begin;
    line.end = end;
    int last = end;
    while (last > begin && IsWhiteSpace(chars[static_cast<size_t>(last - 1)].codepoint)) --last;
    line.width = Width(begin, last);
    lines_.push_back(line);
    begin = end;
    lastBreak = -1;
  };
  for (int i = 0; i < n; ++i) {
    const char32_t c = chars[static_cast<size_t>(i)].codepoint;
    if (c == U'\n') {
      // The line feed belongs to the line it ends, so a text that ends in one gets an empty last
      // line.
      close(i + 1);
      pen = 0;
      widestUnwrapped_ = std::max(widestUnwrapped_, hardWidth);
      hardPen = hardWidth = 0;
      continue;
    }
    const float advance = Advance(static_cast<size_t>(i));
    hardPen += advance;
    // Spaces count only once something visible follows them.
    if (!IsWhiteSpace(c)) hardWidth = hardPen;
    if (i > begin) {
      const char32_t prev = chars[static_cast<size_t>(i - 1)].codepoint;
      if (IsWhiteSpace(prev) || IsCjk(c) || IsCjk(prev)) lastBreak = i;
    }
    // White space hangs over the edge instead of wrapping, and a line keeps at least one character
    // even when that one is too wide.
    if (wrap && i > begin && !IsWhiteSpace(c) && pen + advance > wrapWidth + kFitSlack) {
      close(lastBreak > begin ? lastBreak : i);
      // What stood after the break moves to the new line. With characters 10 wide and a limit of
      // 50, "ab cdef" overflows at e, breaks before c, and goes on with cd, 20 wide.
      pen = Width(begin, i);
    }
    pen += advance;
  }
  // Runs for an empty text too, so there is at least one line.
  close(n);
  widestUnwrapped_ = std::max(widestUnwrapped_, hardWidth);
  // Heights: the tallest size on the line; an empty line has the base size.
  for (Line& line : lines_) {
    int px = 0;
    if (oneSize_)
      px = line.begin < line.end ? pixelSizeOf_[static_cast<size_t>(line.begin)] : 0;
    else
      for (int k = line.begin; k < line.end; ++k) px = std::max(px, pixelSizeOf_[static_cast<size_t>(k)]);
    FaceLineMetrics m{};
    int lastPx = -1;
    if (px == 0) {
      m = glyphs_->LineMetrics(std::max(1, static_cast<int>(std::lround(static_cast<float>(baseSize_) * scale_))));
      line.height = m.lineHeight;
      line.ascender = m.ascender;
    }
    for (int k = line.begin; k < (oneSize_ ? std::min(line.end, line.begin + 1) : line.end); ++k) {
      const int p = pixelSizeOf_[static_cast<size_t>(k)];
      if (p == lastPx) continue;
      lastPx = p;
      m = glyphs_->LineMetrics(p);
      line.height = std::max(line.height, m.lineHeight);
      line.ascender = std::max(line.ascender, m.ascender);
    }
  }
}

void TextGenerator::Generate(const TextGenerationSettings& settings) {
  // Cleared, not replaced: a layout of the same size again allocates nothing.
  layout_.quads.clear();
  layout_.lines.clear();
  layout_.characters.clear();
  layout_.links.clear();
  layout_.characterCountVisible = 0;
  layout_.preferredWidth = layout_.preferredHeight = 0;
  layout_.fontSizeUsedForBestFit = 0;
  layout_.bounds = {};
  ++layoutCount_;
  if (!UseFont(settings)) return;
  DecodeUtf8(text_, codepoints_);
  const float width = settings.generationExtents.x * scale_;
  const float height = settings.generationExtents.y * scale_;
  // 0 would switch wrapping off, so a rectangle without width is given a tiny one and still wraps.
  const float wrapWidth = settings.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(width, 0.001f) : 0;
  const float spacing = settings.lineSpacing;

  auto stack = [&] {
    float top = 0;
    for (Line& line : lines_) {
      line.top = top;
      top -= line.height * spacing;
    }
    return lines_.empty() ? 0.f : -(lines_.back().top - lines_.back().height);
  };

  int size = settings.fontSize;
  if (settings.resizeTextForBestFit) {
    int lo = settings.resizeTextMinSize, hi = std::max(settings.resizeTextMinSize, settings.resizeTextMaxSize);
    size = lo;
    // Halving relies on smaller sizes fitting wherever a larger one does. From 10 to 40, with 27
    // the largest that fits, it tries 25, 33, 29, 27 and 28.
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      Measure(settings, mid);
      BreakLines(wrapWidth);
      float widest = 0;
      for (const Line& l : lines_) widest = std::max(widest, l.width);
      if (stack() <= height + kFitSlack && widest <= width + kFitSlack) {
        size = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  // The last size tried need not be the one chosen, so the arrays are filled again.
  Measure(settings, size);
  layout_.fontSizeUsedForBestFit = size;

  // Preferred width: the widest line broken only at line breaks.
  BreakLines(wrapWidth);
  layout_.preferredWidth = widestUnwrapped_;
  // Also sets the tops that the truncation and Emit() read.
  layout_.preferredHeight = stack();

  int shown = static_cast<int>(lines_.size());
  if (settings.verticalOverflow == VerticalWrapMode::Truncate) {
    shown = 0;
    while (shown < static_cast<int>(lines_.size()) &&
           lines_[static_cast<size_t>(shown)].top - lines_[static_cast<size_t>(shown)].height >= -height - kFitSlack)
      ++shown;
  }
  const float textHeight =
      shown == 0 ? 0.f : -(lines_[static_cast<size_t>(shown - 1)].top - lines_[static_cast<size_t>(shown - 1)].height);
  Emit(settings, shown, textHeight);
}

void TextGenerator::Emit(const TextGenerationSettings& settings, int shown, float textHeight) {
  const auto& chars = markup_.chars;
  const float width = settings.generationExtents.x * scale_;
  const float height = settings.generationExtents.y * scale_;
  const Vector2 anchor = TextAnchorPivot(settings.textAnchor);
  const float rectLeft = -settings.pivot.x * width;
  const float rectTop = (1 - settings.pivot.y) * height;
  // The anchor shares out the free height. Height 100, pivot 0.5 and text 40 high, anchored in the
  // middle, start at 50 - 60 * 0.5 = 20 and end at -20.
  const float yOffset = rectTop - (height - textHeight) * (1 - anchor.y);
  const Color32 baseColor = Color32::From(settings.color);
  FontAtlas& atlas = glyphs_->atlas();
  // Read only now, because fetching glyphs in Measure() can grow the atlas.
  const float invW = 1.f / static_cast<float>(atlas.texture().width());
  const float invH = 1.f / static_cast<float>(atlas.texture().height());

  // A hidden empty last line (after a final line break) hides no character.
  const bool allShown = shown == static_cast<int>(lines_.size()) ||
                        lines_[static_cast<size_t>(shown)].begin >= static_cast<int>(chars.size());
  layout_.characterCountVisible =
      allShown ? markup_.sourceLength : chars[static_cast<size_t>(lines_[static_cast<size_t>(shown)].begin)].sourceIndex;
  layout_.characters.assign(static_cast<size_t>(layout_.characterCountVisible), TextCharacterInfo{});
  layout_.lines.reserve(static_cast<size_t>(shown));
  int quads = 0;
  for (int l = 0; l < shown; ++l)
    for (int k = lines_[static_cast<size_t>(l)].begin; k < lines_[static_cast<size_t>(l)].end; ++k)
      quads += !IsWhiteSpace(chars[static_cast<size_t>(k)].codepoint);
  layout_.quads.reserve(static_cast<size_t>(quads));

  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int l = 0; l < shown; ++l) {
    const Line& line = lines_[static_cast<size_t>(l)];
    float x = rectLeft + (width - line.width) * anchor.x;
    float top = yOffset + line.top;
    float baseline = top - line.ascender;
    if (settings.pixelSnap) {
      x = std::round(x);
      baseline = std::round(baseline);
    }
    // The first line starts at 0 even when tags come before its first character; an empty last
    // line starts at the end of the source.
    const int startSource = line.begin < line.end ? chars[static_cast<size_t>(line.begin)].sourceIndex
                                                  : (l == 0 ? 0 : markup_.sourceLength);
    layout_.lines.push_back({l == 0 ? 0 : startSource, line.height, top});
    for (int k = line.begin; k < line.end; ++k) {
      const StyledChar& c = chars[static_cast<size_t>(k)];
      const Glyph& g = *glyphOf_[static_cast<size_t>(k)];
      const float advance = Advance(static_cast<size_t>(k));
      if (c.sourceIndex < layout_.characterCountVisible)
        layout_.characters[static_cast<size_t>(c.sourceIndex)] = {{x, top}, advance, l};
      if (!IsWhiteSpace(c.codepoint)) {
        const float left = x + static_cast<float>(g.left), right = left + static_cast<float>(g.width);
        const float qTop = baseline + c.rise * scale_ + static_cast<float>(g.top), qBottom = qTop - static_cast<float>(g.height);
        const float u0 = static_cast<float>(g.atlasX) * invW, u1 = static_cast<float>(g.atlasX + g.width) * invW;
        const float v0 = static_cast<float>(g.atlasY) * invH, v1 = static_cast<float>(g.atlasY + g.height) * invH;
        const Color32 color = c.hasColor ? c.color : baseColor;
        layout_.quads.push_back({left, qTop, right, qBottom, u0, v0, u1, v1, color});
        if (layout_.quads.size() == 1) {
          minX = left, maxX = right, minY = qBottom, maxY = qTop;
        } else {
          minX = std::min(minX, left), maxX = std::max(maxX, right);
          minY = std::min(minY, qBottom), maxY = std::max(maxY, qTop);
        }
      }
      x += advance;
    }
  }
  if (settings.updateBounds) layout_.bounds = Rect{minX, minY, maxX - minX, maxY - minY};

  for (size_t i = 0; i < markup_.links.size(); ++i) {
    TextLinkInfo info{markup_.links[i].id, markup_.links[i].text, -1, 0};
    for (const StyledChar& c : chars)
      if (c.link == static_cast<int>(i)) {
        // Tags inside the link shift source positions but are not counted. An opening tag of 8
        // characters at the start of the text, around two letters, gives index 8 and count 2.
        if (info.firstCharacterIndex < 0) info.firstCharacterIndex = c.sourceIndex;
        ++info.characterCount;
      }
    layout_.links.push_back(std::move(info));
  }
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
  if (valid_ && text == text_ && settings == settings_) return false;
  text_.assign(text);
  settings_ = settings;
  // Set before Generate(), so that an Invalidate() arriving while it runs still counts.
  valid_ = true;
  Generate(settings);
  return true;
}

float TextGenerator::GetPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
  Populate(text, settings);
  return layout_.preferredWidth;
}

float TextGenerator::GetPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
  Populate(text, settings);
  return layout_.preferredHeight;
}

}  // namespace engine
