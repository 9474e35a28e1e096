// The rasteriser against the rules it promises, computed here the plain way:
// "over" blending in 8-bit channels, and the top-left rule that gives each
// pixel of two triangles sharing an edge to exactly one of them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets/asset_types.h"
#include "engine/ui/snapshot/rasterizer.h"

using namespace engine;

namespace {

ScreenVertex At(float x, float y, Rgba8 color) { return {{x, y}, color, {0, 0}}; }

void Quad(Rasterizer& r, float x0, float y0, float x1, float y1, Rgba8 color) {
  r.DrawTriangle(At(x0, y0, color), At(x1, y0, color), At(x1, y1, color), nullptr, Color{1, 1, 1, 1});
  r.DrawTriangle(At(x0, y0, color), At(x1, y1, color), At(x0, y1, color), nullptr, Color{1, 1, 1, 1});
}

}  // namespace

// Every destination byte under a translucent colour, for a few alphas,
// against the formula: c = (s * a + d * (255 - a) + 127) / 255, alpha
// a + (d * (255 - a) + 127) / 255.
TEST(RasterizerTest, ATranslucentColourBlendsEveryByteByTheFormula) {
  for (int alpha : {1, 17, 128, 200, 240, 254}) {
    Texture target(256, 1);
    for (int x = 0; x < 256; ++x)
      for (int k = 0; k < 4; ++k) target.pixels()[x * 4 + k] = static_cast<uint8_t>(k == 1 ? 255 - x : x);
    const Rgba8 source{250, 3, 129, static_cast<uint8_t>(alpha)};
    Rasterizer r(target);
    Quad(r, 0, 0, 256, 1, source);
    for (int x = 0; x < 256; ++x) {
      const unsigned keep = 255 - alpha;
      const unsigned s[3] = {source.r, source.g, source.b};
      for (int k = 0; k < 3; ++k) {
        const unsigned d = k == 1 ? 255 - x : x;
        ASSERT_EQ(target.pixels()[x * 4 + k], (s[k] * alpha + d * keep + 127) / 255)
            << "alpha " << alpha << ", channel " << k << ", byte " << d;
      }
      ASSERT_EQ(target.pixels()[x * 4 + 3], alpha + (x * keep + 127) / 255) << "alpha " << alpha << ", byte " << x;
    }
  }
}

// Quads turned and shifted by odd amounts, each drawn as two triangles at
// half alpha over black: a pixel drawn twice would come out brighter, one
// left out would stay black. Covered means the pixel centre is inside the
// turned rectangle (no centre falls exactly on its edges at these angles).
TEST(RasterizerTest, TheTwoHalvesOfATurnedQuadCoverEachInsidePixelOnce) {
  struct Case {
    float degrees, cx, cy, halfW, halfH;
  } cases[] = {{0, 32, 32, 10, 7}, {13, 31.3f, 30.7f, 20, 5}, {45, 32.25f, 31.9f, 14, 14},
               {89, 30.1f, 33.4f, 25, 2.5f}, {-31, 33.7f, 32.2f, 0.8f, 22}};
  for (const Case& c : cases) {
    Texture target(64, 64);
    Rasterizer r(target);
    r.Clear({0, 0, 0, 255});
    const float a = c.degrees * 3.14159265f / 180, cs = std::cos(a), sn = std::sin(a);
    auto corner = [&](float u, float v) {
      return At(c.cx + u * cs - v * sn, c.cy + u * sn + v * cs, Rgba8{255, 255, 255, 128});
    };
    const ScreenVertex q0 = corner(-c.halfW, -c.halfH), q1 = corner(c.halfW, -c.halfH), q2 = corner(c.halfW, c.halfH),
                       q3 = corner(-c.halfW, c.halfH);
    r.DrawTriangle(q0, q1, q2, nullptr, Color{1, 1, 1, 1});
    r.DrawTriangle(q0, q2, q3, nullptr, Color{1, 1, 1, 1});
    const uint8_t once = (255 * 128 + 0 * 127 + 127) / 255;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const float dx = x + 0.5f - c.cx, dy = y + 0.5f - c.cy;
        const float u = dx * cs + dy * sn, v = -dx * sn + dy * cs;
        const bool inside = std::fabs(u) < c.halfW && std::fabs(v) < c.halfH;
        ASSERT_EQ(target.pixels()[(y * 64 + x) * 4], inside ? once : 0)
            << c.degrees << " degrees: pixel " << x << ", " << y;
      }
  }
}
