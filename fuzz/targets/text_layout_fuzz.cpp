// The text generator over arbitrary rich text: settings from the first
// bytes (size, wrap and overflow, best fit, alignment, label tags), the text
// from the rest. Four vertices per quad, every position and texture
// coordinate finite, character infos within the text.
#include <cmath>

#include "engine/ui/text/default_fonts.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/utf8.h"
#include "support/fuzz_support.h"

namespace {

// SettingsFrom reads b[0] to b[5]; the text starts right after them.
constexpr size_t kSettingBytes = 6;

// Folds any six bytes into settings by masks and remainders, so no input is refused for its
// values. Some bytes serve twice: b[3] = 47 and b[4] = 10 give best-fit sizes 47 to 10, a minimum
// above the maximum, and extents of 188 by 20.
engine::TextSettings SettingsFrom(const uint8_t* b) {
  engine::TextSettings s;
  s.font = engine::DefaultFonts::Sans();
  s.fontSize = 1 + b[0] % 64;
  s.horizontalOverflow = b[1] & 1 ? engine::HorizontalWrapMode::Overflow : engine::HorizontalWrapMode::Wrap;
  s.verticalOverflow = b[1] & 2 ? engine::VerticalWrapMode::Overflow : engine::VerticalWrapMode::Truncate;
  s.bestFit = (b[1] & 4) != 0;
  s.labelTags = (b[1] & 8) != 0;
  s.richText = (b[1] & 16) == 0;
  s.pixelSnap = (b[1] & 32) == 0;
  s.updateBounds = (b[1] & 64) != 0;
  // The top bit of b[1] is the low bit of the style and the lowest bit of b[5] the high one,
  // giving 0 to 3.
  s.fontStyle = static_cast<engine::FontStyle>((b[1] >> 7) | ((b[5] & 1) << 1));
  s.textAnchor = static_cast<engine::TextAlign>(b[2] % 9);
  s.bestFitMinSize = b[3] % 48;
  s.bestFitMaxSize = b[4] % 64;
  s.generationExtents = {static_cast<float>(b[3]) * 4, static_cast<float>(b[4]) * 2};
  // The upper four bits of b[5] give a spacing of 0.5 to 2.375, and bits 1 to 3 below give a scale
  // of 0.5 to 2.25. For b[5] = 0x2C these are 0.75 and 2.0.
  s.lineSpacing = 0.5f + static_cast<float>(b[5] >> 4) / 8;
  s.scaleFactor = 0.5f + static_cast<float>((b[5] >> 1) & 7) / 4;
  return s;
}

bool Finite(engine::Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // SettingsFrom has no size to check, so shorter inputs must stop here.
  if (size < kSettingBytes || size > 4096) return -1;
  const engine::TextSettings settings = SettingsFrom(data);
  if (!settings.font) fuzz::Fail("the default font is missing");
  const std::string_view text = fuzz::Text(data + kSettingBytes, size - kSettingBytes);

  engine::TextLayouter generator;
  generator.Populate(text, settings);
  const engine::TextLayout& layout = generator.layout();
  // One quad per character that is not white space, on the lines shown.
  engine::MarkupOptions options;
  // The separate parse needs the layouter's own two switches, or tags would be counted differently
  // and the comparison would mean nothing.
  options.richText = settings.richText;
  options.labelTags = settings.labelTags;
  engine::MarkupResult markup;
  const std::u32string codepoints = engine::utf8::Decode(text);
  engine::ParseMarkup(codepoints, options, markup);
  int visible = 0;
  // sourceIndex is a position in the decoded text, so characters at or past the visible count were
  // cut off and must have no quad.
  for (const engine::StyledChar& c : markup.chars)
    visible += c.sourceIndex < layout.visibleCharacterCount && !engine::IsWhiteSpace(c.codepoint);
  if (layout.quadCount() != visible) fuzz::Fail("not one quad per visible character");
  if (layout.vertexCount() != 4 * layout.quadCount()) fuzz::Fail("not four vertices per quad");
  for (int i = 0; i < layout.vertexCount(); ++i) {
    const engine::MeshVertex v = layout.vertex(i);
    if (!Finite(v.position) || !std::isfinite(v.uv0.x) || !std::isfinite(v.uv0.y)) fuzz::Fail("a vertex is not finite");
  }
  if (layout.visibleCharacterCount < 0 || layout.visibleCharacterCount > static_cast<int>(codepoints.size()))
    fuzz::Fail("more visible characters than the text has");
  if (static_cast<int>(layout.characters.size()) != layout.visibleCharacterCount)
    fuzz::Fail("character infos do not match the visible count");
  for (const engine::TextCharacterInfo& c : layout.characters)
    if (c.line >= layout.lineCount()) fuzz::Fail("a character on a line that is not there");
  if (!std::isfinite(layout.preferredWidth) || !std::isfinite(layout.preferredHeight))
    fuzz::Fail("a preferred size is not finite");

  // Laying the same text out again changes nothing.
  const int quads = layout.quadCount();
  // Populate must answer false for unchanged input. The quad count was copied beforehand because
  // this call may rewrite the layout.
  if (generator.Populate(text, settings) || generator.layout().quadCount() != quads)
    fuzz::Fail("the same text laid out again differs");
  fuzz::CheckLogLines();
  return 0;
}
