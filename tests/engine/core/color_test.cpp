// Colours become 8-bit channels the way the mesh effects expect: clamped to
// 0..1, times 255, nearest integer with halves to even.
#include <gtest/gtest.h>

#include <limits>

#include "engine/math.h"

using engine::Color;
using engine::Rgba8;

TEST(Rgba8From, RoundsToNearestWithHalvesToEvenAndClamps) {
  struct Case {
    float in;
    int out;
  };
  const Case cases[] = {
      {0.f, 0},
      {1.f, 255},
      {0.5f, 128},        // 127.5: up to the even 128
      {2.5f / 255.f, 2},  // 2.5: down to the even 2
      {3.5f / 255.f, 4},  // 3.5: up to the even 4
      {2.6f / 255.f, 3},
      {-0.2f, 0},
      {1.7f, 255},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Rgba8::From(Color{c.in, c.in, c.in, c.in}).r, c.out);
  }
  EXPECT_EQ(Rgba8::From(Color{1, 0, 0.5f, 0}), (Rgba8{255, 0, 128, 0}));
}
