#include "engine/ui/text/font_atlas.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace engine {

namespace {
constexpr int kPadding = 1;  // keeps bilinear samples of neighbours apart
}

FontAtlas::FontAtlas(std::string name)
    : texture_(std::make_shared<Texture>(kInitialSize, kInitialSize, std::move(name))) {}

// A glyph that does not fit leaves the shelves as they were, so that a
// wider atlas can still put it on the current shelf.
bool FontAtlas::Place(int width, int height, int* x, int* y) {
  const int w = width + kPadding, h = height + kPadding;
  int penX = penX_, shelfY = shelfY_, shelfHeight = shelfHeight_;
  if (penX + w > texture_->width()) {
    shelfY += shelfHeight;
    shelfHeight = 0;
    penX = 0;
  }
  if (w > texture_->width() || shelfY + h > texture_->height()) return false;
  *x = penX;
  *y = shelfY;
  penX_ = penX + w;
  shelfY_ = shelfY;
  shelfHeight_ = std::max(shelfHeight, h);
  return true;
}

bool FontAtlas::Grow() {
  const int oldW = texture_->width(), oldH = texture_->height();
  const int newW = oldW <= oldH ? oldW * 2 : oldW;
  const int newH = oldW <= oldH ? oldH : oldH * 2;
  if (newW > kMaxSize || newH > kMaxSize) return false;
  std::vector<uint8_t> old = std::move(texture_->pixels());
  texture_->Reinitialize(newW, newH);
  auto& p = texture_->pixels();
  for (int row = 0; row < oldH; ++row)
    std::memcpy(p.data() + static_cast<size_t>(row) * newW * 4, old.data() + static_cast<size_t>(row) * oldW * 4,
                static_cast<size_t>(oldW) * 4);
  return true;
}

bool FontAtlas::Add(int width, int height, const uint8_t* coverage, int* x, int* y, bool* grew) {
  *grew = false;
  if (width + kPadding > kMaxSize || height + kPadding > kMaxSize) return false;  // growing would not help
  while (!Place(width, height, x, y)) {
    if (!Grow()) return false;
    *grew = true;
  }
  // Texture rows run bottom-up; the bitmap's run top-down.
  auto& p = texture_->pixels();
  const int texW = texture_->width();
  for (int row = 0; row < height; ++row) {
    const uint8_t* src = coverage + static_cast<size_t>(row) * width;
    uint8_t* dst = p.data() + (static_cast<size_t>(*y + height - 1 - row) * texW + *x) * 4;
    for (int col = 0; col < width; ++col) {
      dst[col * 4] = dst[col * 4 + 1] = dst[col * 4 + 2] = 255;
      dst[col * 4 + 3] = src[col];
    }
  }
  return true;
}

}  // namespace engine
