/*
 * Folds the drawing calls it receives into one running 64-bit sum, in the order they come. The sum
 * lives outside the class: nothing here sets its starting value, and it must outlive the surfaces
 * that add to it. MakeSurface passes the same pointer on, so what is drawn into a render texture
 * enters the same sequence.
 */
#include "window/drawing_hash.h"

#include <cstring>

#include "engine/assets/asset_types.h"

namespace window {

// FNV-1a, 64 bits.
void DrawingHash::Add(const void* data, size_t bytes) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t h = *sum_;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  *sum_ = h;
}

void DrawingHash::Clear(engine::Rgba8 color) {
  const uint8_t c[5] = {'C', color.r, color.g, color.b, color.a};
  Add(c, sizeof c);
}

void DrawingHash::SetClip(engine::Rect clip) {
  const float r[4] = {clip.x, clip.y, clip.width, clip.height};
  Add(r, sizeof r);
}

void DrawingHash::SetGrey(bool grey) {
  const uint8_t g[2] = {'G', static_cast<uint8_t>(grey)};
  Add(g, sizeof g);
}

void DrawingHash::DrawTriangle(const engine::ScreenVertex& a, const engine::ScreenVertex& b,
                               const engine::ScreenVertex& c, const engine::DrawSource& source, engine::Color tint) {
  for (const engine::ScreenVertex* v : {&a, &b, &c}) {
    // Values are copied into plain arrays so that no padding bytes of the structs reach the sum.
    const float f[4] = {v->position.x, v->position.y, v->uv.x, v->uv.y};
    Add(f, sizeof f);
    const uint8_t k[4] = {v->color.r, v->color.g, v->color.b, v->color.a};
    Add(k, sizeof k);
  }
  const float t[4] = {tint.r, tint.g, tint.b, tint.a};
  Add(t, sizeof t);
  const void* pixels = source.pixels;
  Add(&pixels, sizeof pixels);
  if (source.pixels) {
    const int size[2] = {source.pixels->width(), source.pixels->height()};
    Add(size, sizeof size);
  }
  // A flag is enough here, since a surface from MakeSurface has already added its drawing to the
  // same sum.
  const uint8_t drawn = source.drawn ? 1 : 0;
  Add(&drawn, 1);
}

std::unique_ptr<engine::DrawSurface> DrawingHash::MakeSurface(int width, int height) {
  const int size[3] = {'S', width, height};
  Add(size, sizeof size);
  return std::make_unique<DrawingHash>(width, height, sum_);
}

void DrawingHash::MakeOpaque() {
  const uint8_t o = 'O';
  Add(&o, 1);
}

}  // namespace window
