/*
 * Fills triangles pixel by pixel into the target's bytes. DrawTriangle turns each triangle
 * counter-clockwise, limits the work to its bounds within the clip and the target, and tests each
 * pixel centre against the three edges. The edge values also serve as the weights that mix colours
 * and texture coordinates, after which the result is tinted, optionally greyed and blended. Clip
 * and grey setting persist from one triangle to the next until set again.
 */
#include "engine/ui/snapshot/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/assets/asset_types.h"

namespace engine {
namespace {

// Twice the signed area of a, b, p, positive when p lies left of the line from a to b. For (0,0),
// (4,0), (0,4) it is 16.
float Edge(Vector2 a, Vector2 b, Vector2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// With the triangle counter-clockwise, its inside is left of each edge; a
// top edge runs left, a left edge runs down.
bool TopLeft(Vector2 a, Vector2 b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  return dy < 0 || (dy == 0 && dx < 0);
}

// The texel a coordinate falls in, clamped to the edge (NaN: the first).
int TexelIndex(float coordinate, int size) {
  const float f = coordinate * static_cast<float>(size);
  // Written as a negation so that NaN takes this branch too. With 4 texels, 0.5 gives texel 2, and
  // 1.0 gives 3 instead of running past the end.
  if (!(f >= 0)) return 0;
  return f < static_cast<float>(size) ? static_cast<int>(f) : size - 1;
}

// Nearest, clamped to 0..255 (NaN: 0).
uint8_t ToByte(float v) {
  if (!(v >= 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(std::lrint(v));
}

}  // namespace

// In integers, weights per thousand: the same bytes on every machine.
void Desaturate(uint8_t rgba[4]) {
  // The weights add up to 1000 and the 500 rounds, so white stays 255 and pure red gives 76745 /
  // 1000 = 76.
  const unsigned y = (299u * rgba[0] + 587u * rgba[1] + 114u * rgba[2] + 500u) / 1000u;
  rgba[0] = rgba[1] = rgba[2] = static_cast<uint8_t>(y);
}

Rasterizer::Rasterizer(Texture& target) : target_(target) { ResetClip(); }

// A clip larger than the target needs no trimming here, as DrawTriangle also limits its bounds to
// the target.
void Rasterizer::SetClip(Rect clip) { clip_ = clip; }

void Rasterizer::ResetClip() {
  clip_ = {0, 0, static_cast<float>(target_.width()), static_cast<float>(target_.height())};
}

void Rasterizer::Clear(Color32 color) {
  auto& px = target_.pixels();
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    px[i] = color.r;
    px[i + 1] = color.g;
    px[i + 2] = color.b;
    px[i + 3] = color.a;
  }
}

void Rasterizer::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                              const Texture* texture, Color tint) {
  const ScreenVertex* v[3] = {&a, &b, &c};
  float area = Edge(a.position, b.position, c.position);
  if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;  // degenerate or not a number
  if (area < 0) {
    // Swapping whole vertices keeps colour and uv with their position. Both windings are therefore
    // drawn.
    std::swap(v[1], v[2]);
    area = -area;
  }
  const Vector2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;

  // Pixel centres inside both the triangle's bounds and the clip.
  const float w = static_cast<float>(target_.width()), h = static_cast<float>(target_.height());
  const float left = std::max({std::min({p0.x, p1.x, p2.x}), clip_.xMin(), 0.f});
  const float right = std::min({std::max({p0.x, p1.x, p2.x}), clip_.xMax(), w});
  const float bottom = std::max({std::min({p0.y, p1.y, p2.y}), clip_.yMin(), 0.f});
  const float top = std::min({std::max({p0.y, p1.y, p2.y}), clip_.yMax(), h});
  if (!(left < right) || !(bottom < top)) return;
  // The first pixel whose centre is at or past the left bound, and the first at or past the right
  // one, which is excluded. Bounds 1.5 to 3.5 give pixels 1 and 2.
  const int x0 = static_cast<int>(std::ceil(left - 0.5f)), x1 = static_cast<int>(std::ceil(right - 0.5f));
  const int y0 = static_cast<int>(std::ceil(bottom - 0.5f)), y1 = static_cast<int>(std::ceil(top - 0.5f));

  // Edge number i lies opposite vertex i, matching e0 to e2 below, so each edge value is the
  // weight of its own vertex.
  const bool tl0 = TopLeft(p1, p2), tl1 = TopLeft(p2, p0), tl2 = TopLeft(p0, p1);
  const int tw = texture ? texture->width() : 0, th = texture ? texture->height() : 0;
  const uint8_t* texels = texture && tw > 0 && th > 0 ? texture->pixels().data() : nullptr;
  const float tint4[4] = {MathUtil::Clamp01(tint.r), MathUtil::Clamp01(tint.g), MathUtil::Clamp01(tint.b),
                          MathUtil::Clamp01(tint.a)};
  auto& out = target_.pixels();
  const int width = target_.width();

  const bool flat = !texels && a.color == b.color && b.color == c.color;  // one colour: no interpolation
  uint8_t flatColor[4] = {};
  if (flat) {
    const Color32 k = a.color;
    const float f[4] = {static_cast<float>(k.r), static_cast<float>(k.g), static_cast<float>(k.b),
                        static_cast<float>(k.a)};
    for (int i = 0; i < 4; ++i) flatColor[i] = ToByte(f[i] * tint4[i]);
    if (grey_) Desaturate(flatColor);
    if (flatColor[3] == 0) return;
  }

  for (int y = y0; y < y1; ++y) {
    uint8_t* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    for (int x = x0; x < x1; ++x) {
      const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const float e0 = Edge(p1, p2, p), e1 = Edge(p2, p0, p), e2 = Edge(p0, p1, p);
      if (e0 < 0 || e1 < 0 || e2 < 0) continue;
      // A centre exactly on an edge counts only for a top or left edge. The neighbouring triangle
      // runs along the same edge the other way, so just one of the two takes the pixel.
      if ((e0 == 0 && !tl0) || (e1 == 0 && !tl1) || (e2 == 0 && !tl2)) continue;
      uint8_t s[4];
      if (flat) {
        s[0] = flatColor[0], s[1] = flatColor[1], s[2] = flatColor[2], s[3] = flatColor[3];
      } else {
        // The three edge values sum to the area, so these weights sum to 1 apart from float
        // rounding.
        const float l0 = e0 / area, l1 = e1 / area, l2 = e2 / area;
        auto mix = [&](float q0, float q1, float q2) { return q0 * l0 + q1 * l1 + q2 * l2; };
        float src[4] = {mix(v[0]->color.r, v[1]->color.r, v[2]->color.r),
                        mix(v[0]->color.g, v[1]->color.g, v[2]->color.g),
                        mix(v[0]->color.b, v[1]->color.b, v[2]->color.b),
                        mix(v[0]->color.a, v[1]->color.a, v[2]->color.a)};
        if (texels) {
          const float u = mix(v[0]->uv.x, v[1]->uv.x, v[2]->uv.x), t = mix(v[0]->uv.y, v[1]->uv.y, v[2]->uv.y);
          const int tx = TexelIndex(u, tw), ty = TexelIndex(t, th);
          const uint8_t* texel =
              texels + (static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx)) * 4;
          // A texel channel of 255 leaves the vertex colour as it is.
          for (int k = 0; k < 4; ++k) src[k] = src[k] * static_cast<float>(texel[k]) / 255.f;
        }
        for (int k = 0; k < 4; ++k) s[k] = ToByte(src[k] * tint4[k]);
        if (s[3] == 0) continue;
        if (grey_) Desaturate(s);
      }
      uint8_t* d = row + static_cast<size_t>(x) * 4;
      const unsigned sa = s[3], keep = 255 - sa;
      if (sa == 255) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
        continue;
      }
      // Adding 127 rounds the division. Drawing 200 at alpha 128 over 100 gives (25600 + 12700 +
      // 127) / 255 = 150.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * sa + d[k] * keep + 127) / 255);
      // An opaque pixel stays opaque, since sa + keep is 255.
      d[3] = static_cast<uint8_t>(sa + (d[3] * keep + 127) / 255);
    }
  }
}

}  // namespace engine
