#pragma once
// The texture a font's glyphs are drawn from: RGBA32 texels (255, 255, 255,
// coverage) inside glyphs, clear elsewhere, so glyphs are sampled like any
// sprite (colour = vertex colour x texel). Glyphs are packed in shelves from the bottom-left corner; a full
// atlas doubles (width first, then height) and keeps every glyph where it
// was, so only their texture coordinates change.
#include <cstdint>
#include <memory>

#include "engine/assets/asset_types.h"

namespace engine {

class FontAtlas {
 public:
  static constexpr int kInitialSize = 256;
  static constexpr int kMaxSize = 4096;

  explicit FontAtlas(std::string name);

  Texture& texture() { return *texture_; }
  const std::shared_ptr<Texture>& textureShared() const { return texture_; }

  // Copies a coverage bitmap (rows top-down) into the atlas; false when it
  // cannot hold it even at the largest size. `grew` tells that the size
  // (and so every glyph's texture coordinates) changed.
  bool Add(int width, int height, const uint8_t* coverage, int* x, int* y, bool* grew);

 private:
  bool Place(int width, int height, int* x, int* y);
  bool Grow();

  std::shared_ptr<Texture> texture_;
  int shelfY_ = 0, shelfHeight_ = 0, penX_ = 0;
};

}  // namespace engine
