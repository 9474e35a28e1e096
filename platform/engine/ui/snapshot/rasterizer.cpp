#include "engine/ui/snapshot/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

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

// The texel of a coordinate in texels (not 0..1), clamped to the edge. A
// coordinate on a boundary between two texels takes the one above it
// (`upward`) or below it, as the pixel it is sampled for lies inside.
int TexelAt(double texels, int size, bool upward) {
  constexpr double kTie = 1e-9;  // a boundary hit exactly, give or take rounding
  const double f = upward ? std::floor(texels + kTie) : std::ceil(texels - kTie) - 1;
  if (!(f >= 0)) return 0;
  return f < static_cast<double>(size) ? static_cast<int>(f) : size - 1;
}

// A triangle whose legs run along the axes and whose uv0 follows them (half
// a quad laid on the screen unrotated): u depends on x alone, v on y alone,
// so texels are picked from the pixel's x and y, exactly, instead of from
// interpolated coordinates that land on texel boundaries a hair off.
struct AxisTexels {
  bool ok = false;
  double s0 = 0, x0 = 0, dsdx = 0;  // texel column at x0 and per pixel
  double t0 = 0, y0 = 0, dtdy = 0;

  AxisTexels(const ScreenVertex* const v[3], int tw, int th) {
    int horizontal = -1, vertical = -1;  // pairs (i, i+1 mod 3) on one row / one column
    for (int i = 0; i < 3; ++i) {
      const ScreenVertex& a = *v[i];
      const ScreenVertex& b = *v[(i + 1) % 3];
      if (a.position.y == b.position.y) {
        if (a.uv.y != b.uv.y) return;
        horizontal = i;
      }
      if (a.position.x == b.position.x) {
        if (a.uv.x != b.uv.x) return;
        vertical = i;
      }
    }
    if (horizontal < 0 || vertical < 0) return;
    const ScreenVertex& h0 = *v[horizontal];
    const ScreenVertex& h1 = *v[(horizontal + 1) % 3];
    const ScreenVertex& v0 = *v[vertical];
    const ScreenVertex& v1 = *v[(vertical + 1) % 3];
    x0 = h0.position.x;
    s0 = static_cast<double>(h0.uv.x) * tw;
    dsdx = (static_cast<double>(h1.uv.x) - h0.uv.x) * tw / (static_cast<double>(h1.position.x) - h0.position.x);
    y0 = v0.position.y;
    t0 = static_cast<double>(v0.uv.y) * th;
    dtdy = (static_cast<double>(v1.uv.y) - v0.uv.y) * th / (static_cast<double>(v1.position.y) - v0.position.y);
    ok = std::isfinite(dsdx) && std::isfinite(dtdy) && std::isfinite(s0) && std::isfinite(t0);
  }
  // A pixel centre on a quad's edge is inside when it is the left or the top
  // edge (the top-left rule): on a texel boundary it takes the texel to its
  // right and below it.
  int Column(double x, int tw) const { return TexelAt(s0 + (x - x0) * dsdx, tw, dsdx >= 0); }
  int Row(double y, int th) const { return TexelAt(t0 + (y - y0) * dtdy, th, dtdy < 0); }
};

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

namespace {
// `count` pixels from `d` become the bytes of `rgba`, a whole pixel at a time.
void FillPixels(uint8_t* d, size_t count, const uint8_t rgba[4]) {
  uint32_t word;
  std::memcpy(&word, rgba, 4);
  for (size_t i = 0; i < count; ++i) std::memcpy(d + i * 4, &word, 4);
}
}  // namespace

void Rasterizer::Clear(Rgba8 color) {
  auto& px = target_.pixels();
  const uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
  FillPixels(px.data(), px.size() / 4, rgba);
}

void Rasterizer::DrawTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                              const Texture* texture, Color tint) {
  const ScreenVertex* v[3] = {&a, &b, &c};
  float area = Edge(a.position, b.position, c.position);
  if (!(std::fabs(area) > 0) || !std::isfinite(area)) return;  // degenerate or not a number
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  const Vector2 p0 = v[0]->position, p1 = v[1]->position, p2 = v[2]->position;

  // Pixel centres inside both the triangle's bounds and the clip. The
  // triangle's bounds hold the centres on them (the edge rule below decides
  // those: a top edge on a row of centres draws that row); the clip and the
  // target keep the centres on their far edges out.
  const float w = static_cast<float>(target_.width()), h = static_cast<float>(target_.height());
  const float triLeft = std::min({p0.x, p1.x, p2.x}), triRight = std::max({p0.x, p1.x, p2.x});
  const float triBottom = std::min({p0.y, p1.y, p2.y}), triTop = std::max({p0.y, p1.y, p2.y});
  const float left = std::max({triLeft, clip_.xMin(), 0.f}), right = std::min({triRight, clip_.xMax(), w});
  const float bottom = std::max({triBottom, clip_.yMin(), 0.f}), top = std::min({triTop, clip_.yMax(), h});
  if (!(left < right) || !(bottom < top)) return;
  auto lastCentreBelow = [](float edge, float limit) {  // one past the last centre <= edge, < limit
    return std::min(static_cast<int>(std::floor(edge - 0.5f)) + 1, static_cast<int>(std::ceil(limit - 0.5f)));
  };
  const int x0 = static_cast<int>(std::ceil(left - 0.5f));
  const int x1 = lastCentreBelow(std::min(triRight, w), std::min(clip_.xMax(), w));
  const int y0 = static_cast<int>(std::ceil(bottom - 0.5f));
  const int y1 = lastCentreBelow(std::min(triTop, h), std::min(clip_.yMax(), h));

  const bool tl0 = TopLeft(p1, p2), tl1 = TopLeft(p2, p0), tl2 = TopLeft(p0, p1);
  const int tw = texture ? texture->width() : 0, th = texture ? texture->height() : 0;
  const uint8_t* texels = texture && tw > 0 && th > 0 ? texture->pixels().data() : nullptr;
  const AxisTexels axis = texels ? AxisTexels(v, tw, th) : AxisTexels(v, 0, 0);
  const float tint4[4] = {MathUtil::Clamp01(tint.r), MathUtil::Clamp01(tint.g), MathUtil::Clamp01(tint.b),
                          MathUtil::Clamp01(tint.a)};
  auto& out = target_.pixels();
  const int width = target_.width();

  const bool flat = !texels && a.color == b.color && b.color == c.color;  // one colour: no interpolation
  uint8_t flatColor[4] = {};
  if (flat) {
    const Rgba8 k = a.color;
    const float f[4] = {static_cast<float>(k.r), static_cast<float>(k.g), static_cast<float>(k.b),
                        static_cast<float>(k.a)};
    for (int i = 0; i < 4; ++i) flatColor[i] = ToByte(f[i] * tint4[i]);
    if (grey_) Desaturate(flatColor);
    if (flatColor[3] == 0) return;
  }

  // Along a row each edge function only grows or only falls (every float
  // step of it is monotonic in x), so the centres inside one edge are a
  // prefix or a suffix of the row and those inside all three one span: found
  // by halving with the very test a pixel would get, so the span holds
  // exactly the pixels the test admits.
  const Vector2 edges[3][2] = {{p1, p2}, {p2, p0}, {p0, p1}};
  const bool topLeft[3] = {tl0, tl1, tl2};
  auto insideEdge = [&](int k, float px, float py) {
    const float e = Edge(edges[k][0], edges[k][1], {px, py});
    return e > 0 || (e == 0 && topLeft[k]);
  };
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
    const float py = static_cast<float>(y) + 0.5f;
    int spanBegin = x0, spanEnd = x1;
    for (int k = 0; k < 3 && spanBegin < spanEnd; ++k) {
      const float dy = edges[k][1].y - edges[k][0].y;  // the edge function falls along x by dy a pixel
      auto in = [&](int x) { return insideEdge(k, static_cast<float>(x) + 0.5f, py); };
      if (dy == 0) {
        if (!in(spanBegin)) spanEnd = spanBegin;
        continue;
      }
      // Halving for the boundary: `in` is false then true along x (the edge rises) or true then false.
      int lo = spanBegin, hi = spanEnd;
      const bool risesAlongX = dy < 0;
      while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (in(mid) == risesAlongX) hi = mid;
        else lo = mid + 1;
      }
      if (risesAlongX) spanBegin = lo;
      else spanEnd = lo;
    }
    if (spanBegin >= spanEnd) continue;
    if (flat && flatColor[3] == 255) {
      FillPixels(row + static_cast<size_t>(spanBegin) * 4, static_cast<size_t>(spanEnd - spanBegin), flatColor);
      continue;
    }
    if (flat) {  // one translucent colour: the blend below, byte by byte, its constant parts taken out
      // Alpha too: sa + (d * keep + 127) / 255 == (255 * sa + 127 + d * keep) / 255. Every sum stays
      // below 65,536, so 16-bit lanes hold it and the loop vectorises.
      const uint16_t keep = static_cast<uint16_t>(255 - flatColor[3]), sa = flatColor[3];
      const uint16_t pre[4] = {static_cast<uint16_t>(flatColor[0] * sa + 127),
                               static_cast<uint16_t>(flatColor[1] * sa + 127),
                               static_cast<uint16_t>(flatColor[2] * sa + 127), static_cast<uint16_t>(255 * sa + 127)};
      uint16_t block[16];  // four pixels' worth, so that the inner loop is one vector wide
      for (int j = 0; j < 16; ++j) block[j] = pre[j & 3];
      auto blend = [keep](uint16_t constant, uint8_t was) {
        return static_cast<uint8_t>(static_cast<uint16_t>(constant + static_cast<uint16_t>(was * keep)) / 255);
      };
      uint8_t* d = row + static_cast<size_t>(spanBegin) * 4;
      const size_t bytes = static_cast<size_t>(spanEnd - spanBegin) * 4;
      size_t i = 0;
      for (; i + 16 <= bytes; i += 16)
        for (int j = 0; j < 16; ++j) d[i + j] = blend(block[j], d[i + j]);
      for (; i < bytes; ++i) d[i] = blend(pre[i & 3], d[i]);
      continue;
    }
    for (int x = spanBegin; x < spanEnd; ++x) {
      const Vector2 p{static_cast<float>(x) + 0.5f, py};
      uint8_t s[4];
      if (flat) {
        s[0] = flatColor[0], s[1] = flatColor[1], s[2] = flatColor[2], s[3] = flatColor[3];
      } else {
        const float e0 = Edge(p1, p2, p), e1 = Edge(p2, p0, p), e2 = Edge(p0, p1, p);
        const float l0 = e0 / area, l1 = e1 / area, l2 = e2 / area;
        auto mix = [&](float q0, float q1, float q2) { return q0 * l0 + q1 * l1 + q2 * l2; };
        float src[4] = {
            mix(v[0]->color.r, v[1]->color.r, v[2]->color.r), mix(v[0]->color.g, v[1]->color.g, v[2]->color.g),
            mix(v[0]->color.b, v[1]->color.b, v[2]->color.b), mix(v[0]->color.a, v[1]->color.a, v[2]->color.a)};
        if (texels) {
          int tx, ty;
          if (axis.ok) {
            tx = axis.Column(p.x, tw);
            ty = axis.Row(p.y, th);
          } else {
            const float u = mix(v[0]->uv.x, v[1]->uv.x, v[2]->uv.x), t = mix(v[0]->uv.y, v[1]->uv.y, v[2]->uv.y);
            tx = TexelIndex(u, tw);
            ty = TexelIndex(t, th);
          }
          const uint8_t* texel =
              texels + (static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx)) * 4;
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
      for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * sa + d[k] * keep + 127) / 255);
      d[3] = static_cast<uint8_t>(sa + (d[3] * keep + 127) / 255);
    }
  }
}

}  // namespace engine
