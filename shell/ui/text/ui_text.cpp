/*
 * Lays out a text at the largest font size that shows all of it, then turns that layout into a
 * mesh aligned to the pixel grid. BuildMesh calls UseFitSettings, which leaves its result in the
 * shared layouter, and reads the quads from there. The size found is remembered with its settings
 * and text, so an unchanged text skips the search.
 */
#include "shell/ui/text/ui_text.h"

#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui_rect.h"
#include "engine/utf8.h"

namespace shell {

using engine::MeshBuilder;
using engine::TextSettings;
using engine::Vector2;

bool UIText::UseFitSettings() {
  engine::UiRect* rect = uiRect();
  const Vector2 extents = rect ? Vector2{rect->rect().width, rect->rect().height} : Vector2{};
  TextSettings settings = GetGenerationSettings(extents);
  engine::TextLayouter& generator = layouter();
  if (!settings.bestFit) {
    generator.Populate(text(), settings);
    return true;
  }
  const int largest = settings.bestFitMaxSize, smallest = settings.bestFitMinSize;
  if (smallest > largest) {
    engine::Log::Error("UIText '" + engine::Log::Value(sceneObject() ? sceneObject()->name : "") +
                       "': the best-fit minimum " + std::to_string(smallest) + " is above the maximum " +
                       std::to_string(largest) + "; the text is not laid out");
    return false;
  }
  // The steps depend on neither colour nor atlas, but the layout does:
  // those changes lay out once, at the size found before.
  TextSettings key = settings;
  // The key is copied before bestFit and fontSize are overwritten below, so it holds the settings
  // as requested and compares equal on the next build.
  key.color = {};
  // Turned off so that Populate uses exactly the size given to it.
  settings.bestFit = false;
  if (fitted_.size != 0 && fitted_.settings == key && fitted_.text == text()) {
    settings.fontSize = fitted_.size;
    generator.Populate(text(), settings);
    return true;
  }
  const int length = static_cast<int>(engine::utf8::CountCodePoints(text()));
  int size = largest;
  for (; size >= smallest; --size) {
    settings.fontSize = size;
    generator.Populate(text(), settings);
    if (generator.layout().visibleCharacterCount == length) break;
  }
  // With sizes 20 down to 18 and no fit, the loop ends at 17 and 18 is stored; the layouter
  // already holds the layout for 18, the last one tried.
  fitted_ = {std::move(key), text(), size < smallest ? smallest : size};
  return true;
}

// Built from the whole layout at the size found, in local units, the
// first vertex snapped to the pixel grid and the rest moved with it.
void UIText::BuildMesh(MeshBuilder& builder) {
  if (!activeFont()) return;
  const engine::TextLayout* layout = nullptr;
  {
    engine::FontTextureListener::Mute mute(fontTextureListener());
    if (UseFitSettings()) layout = &layouter().layout();
  }
  // vertex(0) below needs at least one quad. Clearing removes the glyphs of the previous mesh,
  // while visibleLines_ keeps its value.
  if (!layout || layout->quadCount() == 0) {
    builder.Clear();
    return;
  }
  const float unitsPerPixel = 1.f / pixelsPerUnit();
  const engine::MeshVertex first = layout->vertex(0);
  const Vector2 unadjusted{first.position.x * unitsPerPixel, first.position.y * unitsPerPixel};
  const Vector2 adjusted = PixelAdjustPoint(unadjusted);
  // If the first vertex lies at x = 2.5 and is adjusted to 3, each quad moves right by 0.5, so
  // glyph spacing is unchanged.
  Vector2 offset{adjusted.x - unadjusted.x, adjusted.y - unadjusted.y};
  // The length is compared squared: moves shorter than 0.00001 units count as rounding noise and
  // become exactly zero.
  if (offset.x * offset.x + offset.y * offset.y < 1e-10f) offset = {};
  builder.Clear();
  AddLayoutQuads(*layout, unitsPerPixel, builder, offset);
  visibleLines_ = layout->lineCount();
}

}  // namespace shell
