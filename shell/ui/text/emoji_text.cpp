#include "shell/ui/text/emoji_text.h"

#include "engine/math.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/text_graphic.h"
#include "engine/ui_rect.h"
#include "shell/ui/text/emoji_mesh.h"
#include "shell/ui/text/emoji_table.h"

namespace shell {

void EmojiText::SetText(std::string_view value) { Text::SetText(SetUITextThatHasEmoji(value)); }

std::string EmojiText::SetUITextThatHasEmoji(std::string_view input) {
  return ReplaceEmojiWithTokens(input, EmojiTable::Shared());
}

void EmojiText::BuildMesh(engine::MeshBuilder& builder) {
  if (!activeFont()) return;
  const EmojiTable& table = EmojiTable::Shared();
  // Laying out may grow the font atlas; that must not mark this text dirty again.
  engine::FontTextureListener::Mute mute(fontTextureListener());
  const engine::TextLayout& layout = LayoutForRect();
  const float unitsPerPixel = 1.f / pixelsPerUnit();

  // The point the alignment holds the text to, and how far the pixel grid moves it.
  engine::Vector2 reference{};
  if (engine::UiRect* r = uiRect()) {
    const engine::Rect rect = r->rect();
    const engine::Vector2 pivot = GetTextAnchorPivot(alignment());
    reference = {engine::MathUtil::Lerp(rect.xMin(), rect.xMax(), pivot.x),
                 engine::MathUtil::Lerp(rect.yMin(), rect.yMax(), pivot.y)};
  }
  const engine::Vector2 adjusted = PixelAdjustPoint(reference);
  const engine::Vector2 offset{adjusted.x - reference.x, adjusted.y - reference.y};
  builder.Clear();
  if (offset.x * offset.x + offset.y * offset.y >= 1e-10f) {
    engine::AddLayoutQuads(layout, unitsPerPixel, builder, offset);  // off the grid: glyphs alone, no emoji
    return;
  }
  AddEmojiTextQuads(text(), layout, table, unitsPerPixel, builder, scratch_);
}

}  // namespace shell
