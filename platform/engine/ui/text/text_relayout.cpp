// Laying an edited plain text out again from its first changed line, with
// exactly the result of a whole layout. It holds for texts without tags
// whose advances (multiples of 1/64 pixel) add up exactly: then a line
// depends only on the characters from its start, so past the edit the old
// lines go on, moved by the length difference, as soon as a new line
// starts where an old one did. Quads and character infos are kept where
// their line stayed at the same index; any other outcome emits anew.
#include <algorithm>

#include "engine/ui/text/font_glyphs.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/utf8.h"

namespace engine {

namespace {

// Below this, sums of advances in 1/64 pixel are exact in a float.
constexpr float kExactSums = 131072;
// How far past a character the line breaking rules look to decide a break
// before it (a sign, an opening bracket, then a digit).
constexpr int kBreakLookahead = 3;

// Regional indicators pair up from the start of their run, so an edit
// among them moves break opportunities anywhere after it.
bool RegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Makes [at, at + oldCount) of `v` hold `newCount` elements, the rest moved.
template <class T>
void Splice(std::vector<T>& v, size_t at, size_t oldCount, size_t newCount) {
  if (newCount > oldCount) v.insert(v.begin() + static_cast<ptrdiff_t>(at + oldCount), newCount - oldCount, T{});
  else if (newCount < oldCount)
    v.erase(v.begin() + static_cast<ptrdiff_t>(at + newCount), v.begin() + static_cast<ptrdiff_t>(at + oldCount));
}

}  // namespace

int TextLayouter::Resync::OldLineAt(int begin) const {
  const int target = begin - shift;
  const auto it =
      std::lower_bound(old->begin(), old->end(), target, [](const Line& line, int b) { return line.begin < b; });
  return it != old->end() && it->begin == target ? static_cast<int>(it - old->begin()) : -1;
}

bool TextLayouter::PlainLayout() const {
  if (markup_.chars.size() != static_cast<size_t>(markup_.sourceLength)) return false;  // tags
  for (float a : advanceOf_)
    if (!(a >= 0)) return false;
  return prefix_.back() < kExactSums;
}

float TextLayouter::WidestFromLines() const {
  float widest = 0;
  int segmentStart = 0, lastVisible = -1;
  for (const Line& line : lines_) {
    if (line.trimmedEnd > line.begin) lastVisible = line.trimmedEnd;
    const bool endsSegment = line.end > line.begin && (classOf_[static_cast<size_t>(line.end - 1)] & kLineBreak);
    if (endsSegment || &line == &lines_.back()) {
      if (lastVisible >= 0) widest = std::max(widest, Width(segmentStart, lastVisible));
      segmentStart = line.end;
      lastVisible = -1;
    }
  }
  return widest;
}

bool TextLayouter::Relayout() {
  if (!plain_ || !glyphs_) return false;
  FontAtlas& atlas = glyphs_->atlas();
  if (atlas.texture().width() != atlasWidth_ || atlas.texture().height() != atlasHeight_) return false;
  std::u32string& now = editedCodepoints_;
  utf8::Decode(text_, now);
  if (settings_.richText && now.find(U'<') != std::u32string::npos) return false;
  const std::u32string& before = codepoints_;
  const size_t n = before.size(), m = now.size();
  size_t p = 0;
  while (p < n && p < m && before[p] == now[p]) ++p;
  // Kerning: the advance of the character before the edit pairs it with the
  // edit's first one, so it is measured again too.
  if (settings_.kerning && p > 0) --p;
  size_t s = 0;
  while (s < n - p && s < m - p && before[n - 1 - s] == now[m - 1 - s]) ++s;
  const size_t oldMid = n - p - s, newMid = m - p - s;
  for (size_t i = p; i < p + std::max(oldMid, newMid) + 1; ++i)
    if ((i < n && RegionalIndicator(before[i])) || (i < m && RegionalIndicator(now[i]))) return false;
  const int shift = static_cast<int>(m) - static_cast<int>(n);

  // The characters: the changed middle measured, the rest moved.
  const int px = pixelSizeOf_.empty()
                     ? std::max(1, static_cast<int>(std::lround(static_cast<float>(baseSize_) * scale_)))
                     : pixelSizeOf_[0];
  const float oldMidEnd = prefix_[p + oldMid];
  Splice(markup_.chars, p, oldMid, newMid);
  Splice(glyphOf_, p, oldMid, newMid);
  Splice(pixelSizeOf_, p, oldMid, newMid);
  Splice(advanceOf_, p, oldMid, newMid);
  Splice(classOf_, p, oldMid, newMid);
  Splice(prefix_, p + 1, oldMid, newMid);
  markup_.sourceLength = static_cast<int>(m);
  for (size_t i = p; i < p + newMid; ++i) {
    StyledChar& c = markup_.chars[i];
    c = StyledChar{};
    c.codepoint = now[i];
    c.sourceIndex = static_cast<int>(i);
    c.size = baseSize_;
    c.style = settings_.fontStyle;
    MeasureChar(i, px);  // may load a glyph: the atlas may grow
  }
  if (settings_.kerning) ApplyKerning(p, std::min(m, p + newMid + 1), p + newMid);
  for (size_t i = p; i < p + newMid; ++i)
    if (!(advanceOf_[i] >= 0)) return false;
  if (atlas.texture().width() != atlasWidth_ || atlas.texture().height() != atlasHeight_) return false;
  lineBreaks_.SetText(markup_.chars);
  if (shift != 0)
    for (size_t i = p + newMid; i < m; ++i) markup_.chars[i].sourceIndex = static_cast<int>(i);
  for (size_t j = p + 1; j <= p + newMid; ++j) prefix_[j] = prefix_[j - 1] + advanceOf_[j - 1];
  const float delta = prefix_[p + newMid] - oldMidEnd;
  if (delta != 0)
    for (size_t j = p + newMid + 1; j <= m; ++j) prefix_[j] += delta;
  codepoints_.swap(now);
  if (!(prefix_[m] < kExactSums)) return false;

  // The lines: again from the first one the edit may change. Whether a
  // line may break before a character also depends on the next few.
  size_t first = 0;
  while (lines_[first].decidedAt + kBreakLookahead < static_cast<int>(p)) ++first;
  oldLines_.assign(lines_.begin() + static_cast<ptrdiff_t>(first), lines_.end());
  const size_t oldCount = lines_.size();
  lines_.resize(first);
  const float width = settings_.generationExtents.x * scale_;
  const float wrapWidth = settings_.horizontalOverflow == HorizontalWrapMode::Wrap ? std::max(width, 0.001f) : 0;
  const Resync resync{static_cast<int>(p + newMid), shift, &oldLines_};
  const int goesOn = BreakFrom(oldLines_[0].begin, wrapWidth, &resync);
  const size_t broken = lines_.size();
  if (goesOn >= 0)
    for (size_t k = static_cast<size_t>(goesOn); k < oldLines_.size(); ++k) {
      Line line = oldLines_[k];
      line.begin += shift, line.end += shift, line.decidedAt += shift, line.trimmedEnd += shift;
      lines_.push_back(line);
    }
  LineHeights(first, broken);
  widestUnwrapped_ = WidestFromLines();
  layout_.preferredWidth = widestUnwrapped_;
  layout_.preferredHeight = Stack();
  const int shown = ShownLines();
  const float textHeight = TextHeight(shown);
  // A line's height depends on the faces on it: where a broken line got
  // another height, the lines around it move too.
  bool sameHeights = goesOn >= 0 && static_cast<size_t>(goesOn) == broken - first;
  for (size_t k = 0; sameHeights && k < broken - first; ++k)
    sameHeights =
        lines_[first + k].height == oldLines_[k].height && lines_[first + k].ascender == oldLines_[k].ascender;
  if (!sameHeights || lines_.size() != oldCount || shown != static_cast<int>(lines_.size())) {
    Emit(settings_, shown, textHeight);
    plain_ = shown == static_cast<int>(lines_.size());
    return true;
  }

  // The same lines at the same indices: only the broken ones are emitted.
  const Line& oldFirst = oldLines_[0];
  const Line& oldNext = oldLines_[static_cast<size_t>(goesOn)];
  const int quadsBefore = oldNext.firstQuad - oldFirst.firstQuad;
  const int quadsNow = QuadsIn(oldFirst.begin, lines_[broken].begin);
  Splice(layout_.quads, static_cast<size_t>(oldFirst.firstQuad), static_cast<size_t>(quadsBefore),
         static_cast<size_t>(quadsNow));
  Splice(layout_.characters, static_cast<size_t>(oldFirst.begin), static_cast<size_t>(oldNext.begin - oldFirst.begin),
         static_cast<size_t>(lines_[broken].begin - oldFirst.begin));
  layout_.visibleCharacterCount = static_cast<int>(m);
  EmitLines(FrameFor(settings_, textHeight), static_cast<int>(first), static_cast<int>(broken),
            layout_.quads.data() + oldFirst.firstQuad);
  for (size_t l = broken; l < lines_.size(); ++l) {
    lines_[l].firstQuad += quadsNow - quadsBefore;
    layout_.lines[l].startCharIdx = LineStart(static_cast<int>(l));
  }
  if (settings_.updateBounds) layout_.bounds = QuadBounds();
  return true;
}

}  // namespace engine
