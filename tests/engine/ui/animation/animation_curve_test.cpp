// Curve evaluation: each interpolation between keys, the ends, and inputs
// that must not read outside the keys.
#include "engine/ui/animation/animation_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::AnimationCurve;
using engine::Keyframe;
using I = AnimationCurve::Interpolation;

TEST(AnimationCurveTest, EvaluatesEachInterpolationBetweenAndBeyondItsKeys) {
  // Keys at 1 and 3 (given out of order: the curve sorts them).
  const std::vector<Keyframe> keys = {{3, 30, 0, 0}, {1, 10, 0, 0}};
  struct Case {
    I interpolation;
    float time, expected;
  };
  const Case cases[] = {
      {I::Constant, 0, 10},
      {I::Constant, 1, 10},
      {I::Constant, 2.9f, 10},
      {I::Constant, 3, 30},
      {I::Constant, 9, 30},
      {I::Linear, 0, 10},
      {I::Linear, 1.5f, 15},
      {I::Linear, 2, 20},
      {I::Linear, 3, 30},
      {I::Linear, 4, 30},
      // Flat tangents: the smoothstep between the values.
      {I::Hermite, 1, 10},
      {I::Hermite, 1.5f, 10 + 20 * 0.15625f},
      {I::Hermite, 2, 20},
      {I::Hermite, 2.5f, 10 + 20 * 0.84375f},
      {I::Hermite, 3, 30},
  };
  for (const Case& c : cases) {
    AnimationCurve curve(keys, c.interpolation);
    EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.expected)
        << "interpolation " << static_cast<int>(c.interpolation) << " at " << c.time;
  }
}

TEST(AnimationCurveTest, HermiteFollowsTheTangents) {
  // A straight line written as values and matching tangents stays a line;
  // a steeper out-tangent overshoots early on.
  AnimationCurve line({{0, 0, 2, 2}, {2, 4, 2, 2}});
  for (float t : {0.25f, 0.5f, 1.f, 1.75f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5f) << t;
  AnimationCurve steep({{0, 0, 0, 8}, {1, 1, 0, 0}});
  // h10(0.25) = 0.140625 times span 1 times tangent 8, plus h01(0.25) = 0.15625.
  EXPECT_FLOAT_EQ(steep.Evaluate(0.25f), 0.140625f * 8 + 0.15625f);
  AnimationCurve jump({{0, 5, 0, std::numeric_limits<float>::infinity()}, {1, 9, 0, 0}});
  EXPECT_FLOAT_EQ(jump.Evaluate(0.5f), 5);  // an infinite tangent holds the value
}

TEST(AnimationCurveTest, EdgeInputsStayOnTheKeys) {
  EXPECT_EQ(AnimationCurve().Evaluate(1), 0);
  AnimationCurve one({{2, 7}});
  EXPECT_EQ(one.Evaluate(0), 7);
  EXPECT_EQ(one.Evaluate(5), 7);
  AnimationCurve two({{0, 1}, {1, 2}}, I::Linear);
  EXPECT_EQ(two.Evaluate(std::numeric_limits<float>::quiet_NaN()), 1);
  EXPECT_EQ(two.Evaluate(-std::numeric_limits<float>::infinity()), 1);
  EXPECT_EQ(two.Evaluate(std::numeric_limits<float>::infinity()), 2);
  // Two keys at one time: a jump; from that time on the later key holds.
  AnimationCurve step({{0, 0}, {1, 5}, {1, 10}, {2, 10}}, I::Linear);
  EXPECT_FLOAT_EQ(step.Evaluate(0.5f), 2.5f);
  EXPECT_FLOAT_EQ(step.Evaluate(1), 10);
  EXPECT_FLOAT_EQ(step.Evaluate(1.5f), 10);
}

}  // namespace
