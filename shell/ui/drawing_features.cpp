/*
 * Declares two shader names to the engine's registry, one drawn grey, the other with a named atlas
 * for uv1.
 */
#include "shell/ui/drawing_features.h"

#include "engine/ui/graphics/drawing_features.h"

namespace shell {

void DeclareDrawingFeatures() {
  engine::DrawingFeatures grey;
  grey.grey = true;
  engine::DrawingFeatureRegistry::Declare("UI/Grey", grey);
  engine::DrawingFeatures emoji;
  emoji.uv1Atlas = "_EmojiTex";
  engine::DrawingFeatureRegistry::Declare("UI/EmojiText", emoji);
}

}  // namespace shell
