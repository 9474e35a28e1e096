#pragma once
// Draws triangles into an RGBA texture (rows bottom-up, so pixel (0, 0) is
// the bottom-left corner, like screen points): vertex colours interpolated
// across the triangle, times a texel sampled at uv0 (nearest), times a tint,
// blended "over" what is there in 8-bit channels. Pixels are covered when
// their centre is inside; an edge shared by two triangles belongs to one of
// them (top-left rule), so a quad's diagonal is not drawn twice. Everything
// is plain float and integer arithmetic in a fixed order: the same input
// gives the same pixels.
#include <cstdint>

#include "engine/math.h"

namespace engine {

class Texture;

struct ScreenVertex {
  Vector2 position;  // pixels from the bottom-left corner
  Rgba8 color;
  Vector2 uv;
};

class Rasterizer {
 public:
  explicit Rasterizer(Texture& target);

  // Pixel centres outside `clip` (pixels) are left alone; the whole target
  // by default.
  void SetClip(Rect clip);
  void ResetClip();
  // Grey: each drawn colour becomes its luminance before it is blended
  // (Desaturate). Off by default.
  void SetGrey(bool grey) { grey_ = grey; }
  // `texture` null: plain vertex colours.
  void DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, const Texture* texture,
                    Color tint);
  // Every pixel becomes `color` (no blending).
  void Clear(Rgba8 color);

 private:
  Texture& target_;
  Rect clip_;
  bool grey_ = false;
};

// The grey material's rule: r, g and b become Y = 0.299 r + 0.587 g +
// 0.114 b (8-bit channels, rounded to nearest); alpha stays.
void Desaturate(uint8_t rgba[4]);

}  // namespace engine
