#pragma once
// A UI text that shows emoji inline. Emoji characters written into it are
// stored as the tokens of the emoji table ("[12]"); the layout lays the
// tokens out as plain glyphs, and the mesh build turns each token into one
// square quad whose uv1 holds the token's cell in the emoji atlas (see
// emoji_mesh.h). The material of the object template draws them: glyphs
// from the font atlas at uv0 and, where uv1 is not zero, the emoji atlas
// at uv1 (the snapshot renderer takes the atlas from the material's
// "_EmojiTex" texture).
//
// A text placed off the pixel grid (a pixel-perfect canvas whose pixel
// adjustment moves the alignment's reference point) is drawn moved onto the
// grid, and its tokens then show as their characters.
#include <string>
#include <string_view>

#include "engine/ui/text/text.h"
#include "shell/ui/text/emoji_mesh.h"

namespace shell {

class EmojiText : public engine::Text {
  APPCRADLE_OBJECT(EmojiText, engine::Text)

 public:
  // Stores SetUITextThatHasEmoji(value); text() returns the tokens.
  void SetText(std::string_view value) override;
  // `input` with its emoji replaced by their tokens.
  static std::string SetUITextThatHasEmoji(std::string_view input);

 protected:
  void BuildMesh(engine::MeshBuilder& builder) override;

 private:
  EmojiMeshScratch scratch_;
};

// Its description (templates, scripts); after the engine's Text.
void RegisterEmojiText();

}  // namespace shell
