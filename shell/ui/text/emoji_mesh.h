#pragma once
// The mesh of a laid-out text with emoji tokens (EmojiText's mesh build):
// the first glyph quad of each token becomes a square as high as that
// glyph, carrying the token's atlas cell in uv1; the token's other glyphs
// are dropped and the glyphs after it on its line are pulled left by the
// width the token lost. When a token wraps, its glyphs on the next line are
// dropped too and the glyphs after it there are pulled left by their width.
// Glyphs keep uv1 = (0, 0): a material that draws emoji tells them apart
// by a non-zero uv1.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "shell/ui/text/emoji_tokens.h"

namespace engine {
class MeshBuilder;
struct TextLayout;
}  // namespace engine

namespace shell {

// `emoji` in quad order (BuildEmojiVisibleIndex); positions scaled by
// `unitsPerPixel` from the layout's pixels to local units.
void AddEmojiQuads(const engine::TextLayout& layout, std::span<const EmojiAt> emoji, float unitsPerPixel,
                   engine::MeshBuilder& builder);

// What a build needs besides the layout, kept so that a rebuild allocates nothing.
struct EmojiMeshScratch {
  std::vector<EmojiAt> emoji;
};

// `layout` is the layout of `text` (the tokens as they are stored): finds
// the tokens (BuildEmojiVisibleIndex) and adds the quads (AddEmojiQuads).
void AddEmojiTextQuads(std::string_view text, const engine::TextLayout& layout, const EmojiTable& table,
                       float unitsPerPixel, engine::MeshBuilder& builder, EmojiMeshScratch& scratch);

}  // namespace shell
