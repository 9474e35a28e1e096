/*
 * Turns styled text into positioned glyph quads, in stages that share per-character arrays.
 * Populate is the way in: unchanged input keeps the last layout, an edit under equal settings
 * tries Relayout, and the rest goes to Generate. Generate settles font and scale, measures the
 * characters, breaks them into lines, stacks the lines and emits quads and character infos. Each
 * stage reads what the one before left in the members (advances and their prefix sums, then lines,
 * then heights and tops), so the order is fixed. Best fit repeats measuring, breaking and stacking
 * for each trial size before the final pass.
 */
#include "engine/ui/text/text_layouter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/text/fallback_faces.h"
#include "engine/ui/text/font_glyphs.h"
#include "engine/utf8.h"

namespace engine {

namespace {

constexpr float kFitSlack = 0.01f;  // rounding of sizes must not drop a line

}  // namespace

// Relies on the enum running row by row from the top left, three to a row. Value 5 gives column 2
// and row 1, so (1, 0.5): the right edge at middle height. The y is 1 at the top because y points
// up.
Vector2 TextAnchorPivot(TextAlign a) {
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, 1.f - static_cast<float>(i / 3) * 0.5f};
}

TextLayouter::TextLayouter() = default;
TextLayouter::~TextLayouter() = default;

bool TextLayouter::UseFont(const TextSettings& settings) {
  // Set before the font check, so the scale is valid even without a font. Zero, negative, infinite
  // and NaN factors all become 1.
  scale_ = settings.scaleFactor > 0 && std::isfinite(settings.scaleFactor) ? settings.scaleFactor : 1.f;
  if (!settings.font) {
    glyphs_.reset();
    return false;
  }
  std::string language = DeviceFontLanguage();
  // The language is part of the match: the same font under another device language needs other
  // glyphs.
  if (glyphs_ && &glyphs_->font() == settings.font.get() && glyphs_->language() == language) return true;
  std::string error;
  glyphs_ = FontGlyphs::For(settings.font, language, &error);
  // A failed font leaves glyphs_ null, so each later layout tries it again; failedFont_ keeps the
  // error from being logged each time. The pointer is only compared, not followed.
  if (!glyphs_ && failedFont_ != settings.font.get()) {
    failedFont_ = settings.font.get();
    Log::Error("Text layout: " + error);
  }
  return glyphs_ != nullptr;
}

// Glyphs and pixel sizes of every character at base size `size`.
void TextLayouter::Measure(const TextSettings& settings, int size) {
  // Rebuilds every per-character array, so nothing measured at an earlier size survives. The
  // arrays share the index of markup_.chars, and prefix_ has one element more, which lets Width
  // take the end of the text as `to`.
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
  classOf_.resize(n);
  prefix_.resize(n + 1);
  prefix_[0] = 0;
  oneSize_ = true;
  int lastSize = -1, px = 1;
  // The last measurement of each ASCII character, good only for the same pixel size and style. A
  // null glyph marks an entry not filled yet.
  struct AsciiGlyph {
    const Glyph* glyph = nullptr;
    int px = 0;
    FontStyle style = FontStyle::Normal;
    float advance = 0;
    uint8_t cls = 0;
  };
  std::array<AsciiGlyph, 128> ascii{};
  for (size_t i = 0; i < n; ++i) {
    const StyledChar& c = markup_.chars[i];
    if (c.size != lastSize) {
      oneSize_ = oneSize_ && (lastSize < 0 || c.size == lastSize);
      lastSize = c.size;
      // Rounded to whole pixels, at least 1: size 15 at scale 1.5 is 22.5 and becomes 23, while
      // size 0 still gives 1.
      px = std::max(1, static_cast<int>(std::lround(static_cast<float>(c.size) * scale_)));
    }
    // ASCII, most of most texts, from a small table instead of the cache.
    const char32_t cp = c.codepoint;
    if (cp < ascii.size()) {
      AsciiGlyph& a = ascii[cp];
      if (a.glyph && a.px == px && a.style == c.style) {
        glyphOf_[i] = a.glyph;
        pixelSizeOf_[i] = px;
        advanceOf_[i] = a.advance;
        classOf_[i] = a.cls;
      } else {
        MeasureChar(i, px);
        // Stored before kerning is applied, so the table holds the plain advance and can serve the
        // same letter next to any neighbour.
        a = {glyphOf_[i], px, c.style, advanceOf_[i], classOf_[i]};
      }
    } else {
      MeasureChar(i, px);
    }
  }
  // Kerning changes the advances, so it has to come before the prefix sums, from which all line
  // widths are taken.
  if (settings.kerning) ApplyKerning(0, n, n);
  for (size_t i = 0; i < n; ++i) prefix_[i + 1] = prefix_[i] + advanceOf_[i];
  lineBreaks_.SetText(markup_.chars);
}

// Adds to the advances in place, so they must be fresh from MeasureChar; a second call over the
// same characters would count the kerning twice. Relayout passes one character past the changed
// ones as context: it shapes the kerning of the last changed character, but its own advance stays
// as it was.
void TextLayouter::ApplyKerning(size_t from, size_t to, size_t writeEnd) {
  const auto& chars = markup_.chars;
  // Tabs, line breaks and space tags end a run: their advances are not the glyph's.
  auto runs = [&](size_t i) {
    const char32_t cp = chars[i].codepoint;
    return cp != U'\n' && cp != U'\r' && cp != U'\t' && cp != kSpaceTagChar && glyphOf_[i];
  };
  size_t i = from;
  while (i < to) {
    if (!runs(i)) {
      ++i;
      continue;
    }
    // A run ends where pixel size, style or face changes, since Kerning is asked of one face at
    // one pixel size.
    size_t end = i + 1;
    while (end < to && runs(end) && pixelSizeOf_[end] == pixelSizeOf_[i] && chars[end].style == chars[i].style &&
           glyphOf_[end]->face == glyphOf_[i]->face)
      ++end;
    // A single character has no pair to kern, and a run that starts at or after writeEnd would
    // have nothing to write.
    if (end - i >= 2 && i < writeEnd) {
      runText_.resize(end - i);
      runKerning_.resize(end - i);
      for (size_t k = i; k < end; ++k) runText_[k - i] = chars[k].codepoint;
      glyphs_->face(glyphOf_[i]->face)
          ->Kerning(runText_.data(), static_cast<int>(end - i), pixelSizeOf_[i], runKerning_.data());
      for (size_t k = i; k < end && k < writeEnd; ++k) advanceOf_[k] += runKerning_[k - i];
    }
    i = end;
  }
}

// Fills every array slot of character i except its prefix sum. Keeps a pointer to the glyph, which
// EmitLines reads later, so the reference from GetGlyph has to stay valid until then.
void TextLayouter::MeasureChar(size_t i, int px) {
  const StyledChar& c = markup_.chars[i];
  pixelSizeOf_[i] = px;
  const char32_t cp = c.codepoint;
  // Tabs and space tags borrow the space glyph. With a space advance of 5 a tab gets 20, while a
  // space tag uses its own width times the scale.
  const bool blank = cp == U'\t' || cp == kSpaceTagChar;
  const Glyph& g = glyphs_->GetGlyph(blank ? U' ' : cp, px, c.style);
  glyphOf_[i] = &g;
  // A tab is four spaces wide; line breaks take no room.
  advanceOf_[i] = cp == U'\n' || cp == U'\r' ? 0.f
                  : cp == U'\t'              ? g.advance * 4
                  : cp == kSpaceTagChar      ? c.space * scale_
                                             : g.advance;
  classOf_[i] = static_cast<uint8_t>((cp == U'\n' ? kLineBreak : 0) | (IsWhiteSpace(cp) ? kWhite : 0));
}

void TextLayouter::BreakLines(float wrapWidth) {
  lines_.clear();
  BreakFrom(0, wrapWidth, nullptr);
  LineHeights(0, lines_.size());
}

// Walks the characters once, closing a line at each line break and wherever the next visible
// character would overflow. With `resync` it stops as soon as a new line starts where an old one
// did; widestUnwrapped_ then covers only the part walked, and Relayout works it out again from the
// lines.
int TextLayouter::BreakFrom(int begin, float wrapWidth, const Resync* resync) {
  const uint8_t* cls = classOf_.data();
  const int n = static_cast<int>(classOf_.size());
  const bool wrap = wrapWidth > 0;
  int resyncedAt = -1;
  float pen = 0;
  // The same lines broken only at line breaks, for the preferred width.
  float hardPen = 0, hardWidth = 0;
  widestUnwrapped_ = 0;
  // Ends the current line and starts the next at `end`. decidedAt can lie well past `end`, because
  // a wrap is found only at the overflowing character; Relayout needs it to tell which lines an
  // edit can affect.
  auto close = [&](int end, int decidedAt) {
    Line line;
    line.begin = begin;
    line.end = end;
    line.decidedAt = decidedAt;
    int last = end;
    while (last > begin && (cls[last - 1] & kWhite)) --last;
    // White space at the end stays in the line's range but not in its width, so alignment and best
    // fit ignore it.
    line.trimmedEnd = last;
    line.width = Width(begin, last);
    lines_.push_back(line);
    begin = end;
    if (resync && begin >= resync->from && begin < n) resyncedAt = resync->OldLineAt(begin);
  };
  for (int i = begin; i < n; ++i) {
    const uint8_t c = cls[i];
    if (c & kLineBreak) {
      close(i + 1, i);
      if (resyncedAt >= 0) return resyncedAt;
      pen = 0;
      widestUnwrapped_ = std::max(widestUnwrapped_, hardWidth);
      hardPen = hardWidth = 0;
      continue;
    }
    // White space never triggers a wrap but does move the pen, so spaces may run past the edge and
    // the next visible character wraps. Requiring i > begin keeps at least one character on each
    // wrapped line, however narrow the rectangle.
    const float advance = Advance(static_cast<size_t>(i));
    hardPen += advance;
    if (!(c & kWhite)) hardWidth = hardPen;
    if (wrap && i > begin && !(c & kWhite) && pen + advance > wrapWidth + kFitSlack) {
      // At the last opportunity on the line; a word longer than the line
      // breaks where it overflows.
      const int at = lineBreaks_.LastOpportunity(begin, i);
      close(at > begin ? at : i, i);
      if (resyncedAt >= 0) return resyncedAt;
      // The characters between the break and i move to the new line. With 10 pixel characters, a
      // wrap width of 55 and a break opportunity at 4, character 5 overflows (50 + 10); the line
      // closes as [0, 4) and the pen restarts at 10, the width of character 4.
      pen = Width(begin, i);
    }
    pen += advance;
  }
  // Closes a line even when no characters are left, so an empty text has one empty line and a text
  // ending in a line break has an empty last one.
  close(n, n);
  widestUnwrapped_ = std::max(widestUnwrapped_, hardWidth);
  return -1;
}

// Heights: the tallest size on the line; an empty line has the base size.
// The font's own face always counts (as the line's strut); a fallback face
// counts where one of its glyphs is on the line.
void TextLayouter::LineHeights(size_t from, size_t to) {
  // Height and ascender are maximised separately and may come from different faces or sizes.
  for (size_t i = from; i < to; ++i) {
    Line& line = lines_[i];
    line.height = line.ascender = 0;
    auto take = [&](int px, uint8_t face) {
      const FaceLineMetrics m = glyphs_->LineMetrics(px, face);
      line.height = std::max(line.height, m.lineHeight);
      line.ascender = std::max(line.ascender, m.ascender);
    };
    if (line.begin == line.end) {
      take(std::max(1, static_cast<int>(std::lround(static_cast<float>(baseSize_) * scale_))), 0);
      continue;
    }
    int lastPx = -1;
    uint8_t lastFace = 0;
    for (int k = line.begin; k < line.end; ++k) {
      const int p = pixelSizeOf_[static_cast<size_t>(k)];
      // White space counts as the font's own face, so a blank from a fallback face does not make
      // the line taller.
      const uint8_t face = (classOf_[static_cast<size_t>(k)] & kWhite) ? 0 : glyphOf_[static_cast<size_t>(k)]->face;
      if (p == lastPx && face == lastFace) continue;
      if (p != lastPx) take(p, 0);
      if (face != 0) take(p, face);
      lastPx = p;
      lastFace = face;
    }
  }
}

void TextLayouter::Generate(const TextSettings& settings) {
  // Cleared, not replaced: a layout of the same size again allocates nothing.
  layout_.quads.clear();
  layout_.lines.clear();
  layout_.characters.clear();
  layout_.links.clear();
  layout_.visibleCharacterCount = 0;
  layout_.preferredWidth = layout_.preferredHeight = 0;
  layout_.fontSizeUsedForBestFit = 0;
  layout_.bounds = {};
  ++layoutCount_;
  // Reset before the early return below: without a font lines_ still holds the previous text, and
  // Relayout must not start from it.
  plain_ = false;
  if (!UseFont(settings)) return;
  utf8::Decode(text_, codepoints_);
  const float width = settings.generationExtents.x * scale_;
  const float height = settings.generationExtents.y * scale_;
  // BreakFrom takes 0 as no wrapping, so a rectangle of no width gets a tiny positive width and
  // still wraps.
  const float wrapWidth = settings.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(width, 0.001f) : 0;
  int size = settings.fontSize;
  if (settings.bestFit) {
    int lo = settings.bestFitMinSize, hi = std::max(settings.bestFitMinSize, settings.bestFitMaxSize);
    // Stands when no trial fits, which makes the minimum the fallback.
    size = lo;
    // Binary search for the largest fitting size. From 10 to 40 it tries 25 first; if that fits it
    // goes on with 26 to 40, otherwise with 10 to 24. This counts on a smaller size fitting
    // whenever a larger one does.
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      Measure(settings, mid);
      BreakLines(wrapWidth);
      float widest = 0;
      for (const Line& l : lines_) widest = std::max(widest, l.width);
      // The width is tested even when wrapping, because a single character wider than the
      // rectangle cannot be broken.
      if (Stack() <= height + kFitSlack && widest <= width + kFitSlack) {
        size = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  // The last trial need not be the chosen size, so the arrays are measured again for it.
  Measure(settings, size);
  layout_.fontSizeUsedForBestFit = size;

  // Preferred width: the widest line broken only at line breaks.
  BreakLines(wrapWidth);
  layout_.preferredWidth = widestUnwrapped_;
  layout_.preferredHeight = Stack();
  const int shown = ShownLines();
  Emit(settings, shown, TextHeight(shown));
  // Recorded after all glyphs are loaded. Relayout keeps old quads only while the atlas still has
  // this size, since their texture coordinates were divided by it.
  atlasWidth_ = glyphs_->atlas().texture().width();
  atlasHeight_ = glyphs_->atlas().texture().height();
  // Best fit is ruled out because an edit could change the chosen size, and with it every
  // character.
  plain_ = !settings.bestFit && shown == static_cast<int>(lines_.size()) && PlainLayout();
}

// Needs the heights from LineHeights. Tops run downwards from 0, and the spacing factor applies
// between lines but not below the last: two lines of height 20 at spacing 1.5 get tops 0 and -30,
// and the total is 50.
float TextLayouter::Stack() {
  float top = 0;
  for (Line& line : lines_) {
    line.top = top;
    top -= line.height * settings_.lineSpacing;
  }
  return lines_.empty() ? 0.f : -(lines_.back().top - lines_.back().height);
}

int TextLayouter::ShownLines() const {
  const int count = static_cast<int>(lines_.size());
  if (settings_.verticalOverflow != VerticalWrapMode::Truncate) return count;
  const float height = settings_.generationExtents.y * scale_;
  int shown = 0;
  while (shown < count &&
         lines_[static_cast<size_t>(shown)].top - lines_[static_cast<size_t>(shown)].height >= -height - kFitSlack)
    ++shown;
  return shown;
}

float TextLayouter::TextHeight(int shown) const {
  return shown == 0 ? 0.f
                    : -(lines_[static_cast<size_t>(shown - 1)].top - lines_[static_cast<size_t>(shown - 1)].height);
}

TextLayouter::Frame TextLayouter::FrameFor(const TextSettings& settings, float textHeight) {
  Frame f;
  f.width = settings.generationExtents.x * scale_;
  const float height = settings.generationExtents.y * scale_;
  f.anchor = TextAnchorPivot(settings.textAnchor);
  f.rectLeft = -settings.pivot.x * f.width;
  const float rectTop = (1 - settings.pivot.y) * height;
  // The anchor shares out the free height. For height 100, pivot 0.5, text height 40 and a middle
  // anchor, the rectangle's top is 50 and the offset 50 - 60 * 0.5 = 20, so the text spans 20 to
  // -20.
  f.yOffset = rectTop - (height - textHeight) * (1 - f.anchor.y);
  f.baseColor = Rgba8::From(settings.color);
  FontAtlas& atlas = glyphs_->atlas();
  // Read after measuring, because loading glyphs may grow the atlas and change what a texture
  // coordinate means.
  f.invW = 1.f / static_cast<float>(atlas.texture().width());
  f.invH = 1.f / static_cast<float>(atlas.texture().height());
  f.pixelSnap = settings.pixelSnap;
  return f;
}

void TextLayouter::Emit(const TextSettings& settings, int shown, float textHeight) {
  const auto& chars = markup_.chars;
  const Frame frame = FrameFor(settings, textHeight);
  // A hidden empty last line (after a final line break) hides no character.
  const bool allShown = shown == static_cast<int>(lines_.size()) ||
                        lines_[static_cast<size_t>(shown)].begin >= static_cast<int>(chars.size());
  // When lines are cut off, this is the source index of the first hidden character, so tags before
  // it are counted too.
  layout_.visibleCharacterCount =
      allShown ? markup_.sourceLength
               : chars[static_cast<size_t>(lines_[static_cast<size_t>(shown)].begin)].sourceIndex;
  // Every entry starts with line -1. EmitLines fills in those of real characters, which leaves the
  // tags as they are.
  layout_.characters.assign(static_cast<size_t>(layout_.visibleCharacterCount), TextCharacterInfo{});
  layout_.lines.resize(static_cast<size_t>(shown));
  const int shownEnd = shown == 0 ? 0 : lines_[static_cast<size_t>(shown - 1)].end;
  // EmitLines writes through a bare pointer without a bounds check, so QuadsIn must count by the
  // same white space test that it emits by.
  layout_.quads.resize(static_cast<size_t>(QuadsIn(0, shownEnd)));
  EmitLines(frame, 0, shown, layout_.quads.data());
  if (settings.updateBounds) layout_.bounds = QuadBounds();
  for (size_t i = 0; i < markup_.links.size(); ++i) {
    // A link with no visible characters keeps the first index -1 and a count of 0.
    TextLinkInfo info{markup_.links[i].id, markup_.links[i].text, -1, 0};
    for (const StyledChar& c : chars)
      if (c.link == static_cast<int>(i)) {
        if (info.firstCharacterIndex < 0) info.firstCharacterIndex = c.sourceIndex;
        ++info.characterCount;
      }
    layout_.links.push_back(std::move(info));
  }
}

int TextLayouter::QuadsIn(int from, int to) const {
  const uint8_t* cls = classOf_.data();
  int quads = 0;
  for (int k = from; k < to; ++k) quads += !(cls[k] & kWhite);
  return quads;
}

// Places lines [from, to) and returns the position after the last quad written. Relayout calls it
// for just the re-broken lines, so layout_.lines, characters and quads must already have their
// final sizes.
TextQuad* TextLayouter::EmitLines(const Frame& f, int from, int to, TextQuad* quad) {
  const auto& chars = markup_.chars;
  const uint8_t* cls = classOf_.data();
  TextCharacterInfo* infos = layout_.characters.data();
  const int visible = layout_.visibleCharacterCount;
  for (int l = from; l < to; ++l) {
    Line& line = lines_[static_cast<size_t>(l)];
    // Kept so that a later edit can find and replace this line's quads.
    line.firstQuad = static_cast<int>(quad - layout_.quads.data());
    float x = f.rectLeft + (f.width - line.width) * f.anchor.x;
    float top = f.yOffset + line.top;
    float baseline = top - line.ascender;
    if (f.pixelSnap) {
      // Only the start of the line is rounded here. The pen then keeps its fractions and each
      // glyph rounds its own position: from 10 with advances of 7.4 the glyphs land on 10, 17 and
      // 25, so the rounding errors do not add up.
      x = std::round(x);
      baseline = std::round(baseline);
    }
    layout_.lines[static_cast<size_t>(l)] = {LineStart(l), line.height, top};
    for (int k = line.begin; k < line.end; ++k) {
      const StyledChar& c = chars[static_cast<size_t>(k)];
      const float advance = Advance(static_cast<size_t>(k));
      if (c.sourceIndex < visible) infos[c.sourceIndex] = {{x, top}, advance, l};
      if (!(cls[k] & kWhite)) {
        const Glyph& g = *glyphOf_[static_cast<size_t>(k)];
        // Snapped, each glyph's bitmap lands on whole pixels as FreeType drew
        // it, also where advances (bold, kerning) or a raise are fractions.
        const float penX = f.pixelSnap ? std::round(x) : x;
        const float penY = f.pixelSnap ? std::round(baseline + c.rise * scale_) : baseline + c.rise * scale_;
        const float left = penX + static_cast<float>(g.left), right = left + static_cast<float>(g.width);
        const float qTop = penY + static_cast<float>(g.top), qBottom = qTop - static_cast<float>(g.height);
        const float u0 = static_cast<float>(g.atlasX) * f.invW, u1 = static_cast<float>(g.atlasX + g.width) * f.invW;
        const float v0 = static_cast<float>(g.atlasY) * f.invH, v1 = static_cast<float>(g.atlasY + g.height) * f.invH;
        *quad++ = {left, qTop, right, qBottom, u0, v0, u1, v1, c.hasColor ? c.color : f.baseColor};
      }
      x += advance;
    }
  }
  return quad;
}

int TextLayouter::LineStart(int l) const {
  if (l == 0) return 0;
  const Line& line = lines_[static_cast<size_t>(l)];
  return line.begin < line.end ? markup_.chars[static_cast<size_t>(line.begin)].sourceIndex : markup_.sourceLength;
}

Rect TextLayouter::QuadBounds() const {
  const auto& quads = layout_.quads;
  if (quads.empty()) return {};
  float minX = quads[0].left, maxX = quads[0].right, minY = quads[0].bottom, maxY = quads[0].top;
  for (size_t i = 1; i < quads.size(); ++i) {
    const TextQuad& q = quads[i];
    minX = std::min(minX, q.left), maxX = std::max(maxX, q.right);
    minY = std::min(minY, q.bottom), maxY = std::max(maxY, q.top);
  }
  return Rect{minX, minY, maxX - minX, maxY - minY};
}

bool TextLayouter::Populate(std::string_view text, const TextSettings& settings) {
  if (valid_ && text == text_ && settings == settings_) return false;
  // Must be worked out before settings_ is overwritten below.
  const bool edit = valid_ && settings == settings_;
  text_.assign(text);
  settings_ = settings;
  valid_ = true;
  // Relayout may give up after it has changed some of the arrays. That does no harm, as Generate
  // then rebuilds them from text_.
  if (edit && Relayout()) {
    ++layoutCount_;
    return true;
  }
  Generate(settings);
  return true;
}

// Replaces the cached layout when the text or settings differ, so a reference from layout() then
// shows the measured text.
float TextLayouter::GetPreferredWidth(std::string_view text, const TextSettings& settings) {
  Populate(text, settings);
  return layout_.preferredWidth;
}

float TextLayouter::GetPreferredHeight(std::string_view text, const TextSettings& settings) {
  Populate(text, settings);
  return layout_.preferredHeight;
}

}  // namespace engine
