// Easings against the textbook closed forms, written out independently of
// the in/out/mirror construction the engine uses.
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Four parabolas with the same curvature, joined end to end. Since 2.75 squared is 7.5625, the
// first one reaches 1 exactly at t = 1 / 2.75. The added constants are the low points of the later
// bounces. For t = 0.5 the second applies: 0.015625 + 0.75 = 0.765625.
double OutBounceRef(double t) {
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
  if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
  return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
}

struct EaseCase {
  Ease ease;
  double t;
  double expected;
};

// In-out values show the halving: InOutQuad at 0.25 is half of 0.5 squared, 0.125, and at 0.75 it
// mirrors to 0.875. The four OutBounce times fall one in each parabola. InBack at 0.5 is negative,
// about -0.088, because it first pulls back.
const EaseCase kCases[] = {
    {Ease::Linear, 0.3, 0.3},
    {Ease::InSine, 0.5, 1 - std::cos(0.25 * kPi)},
    {Ease::OutSine, 0.25, std::sin(0.125 * kPi)},
    {Ease::InOutSine, 0.25, 0.5 * (1 - std::cos(0.25 * kPi))},
    {Ease::InQuad, 0.5, 0.25},
    {Ease::OutQuad, 0.5, 0.75},
    {Ease::InOutQuad, 0.25, 0.125},
    {Ease::InOutQuad, 0.75, 0.875},
    {Ease::InCubic, 0.5, 0.125},
    {Ease::OutCubic, 0.5, 0.875},
    {Ease::InOutCubic, 0.25, 0.0625},
    {Ease::InQuart, 0.5, 0.0625},
    {Ease::OutQuart, 0.5, 0.9375},
    {Ease::InOutQuart, 0.25, 0.03125},
    {Ease::InOutQuart, 0.5, 0.5},
    {Ease::InOutQuart, 0.9, 1 - 8 * std::pow(0.1, 4)},
    {Ease::InQuint, 0.5, 0.03125},
    {Ease::OutQuint, 0.5, 0.96875},
    {Ease::InOutQuint, 0.25, 16 * std::pow(0.25, 5)},
    {Ease::InExpo, 0.5, std::pow(2, -5)},
    {Ease::OutExpo, 0.5, 1 - std::pow(2, -5)},
    {Ease::InOutExpo, 0.25, 0.5 * std::pow(2, -5)},
    {Ease::InBack, 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
    {Ease::OutBack, 0.5, 1 + 2.70158 * std::pow(-0.5, 3) + 1.70158 * 0.25},
    {Ease::InElastic, 0.5, -std::pow(2, -5) * std::sin((-0.5 - 0.075) * 2 * kPi / 0.3)},
    {Ease::OutElastic, 0.5, std::pow(2, -5) * std::sin((0.5 - 0.075) * 2 * kPi / 0.3) + 1},
    {Ease::OutBounce, 0.2, OutBounceRef(0.2)},
    {Ease::OutBounce, 0.5, OutBounceRef(0.5)},
    {Ease::OutBounce, 0.8, OutBounceRef(0.8)},
    {Ease::OutBounce, 0.95, OutBounceRef(0.95)},
    {Ease::InBounce, 0.3, 1 - OutBounceRef(0.7)},
    {Ease::InOutBounce, 0.25, (1 - OutBounceRef(0.5)) / 2},
    {Ease::InOutBounce, 0.75, (1 + OutBounceRef(0.5)) / 2},
};

class EaseTest : public ::testing::TestWithParam<EaseCase> {};

// The expected values are doubles but the engine works in float, hence the small tolerance.
TEST_P(EaseTest, MatchesTheClosedForm) {
  const EaseCase& c = GetParam();
  EXPECT_NEAR(EaseValue(c.ease, static_cast<float>(c.t)), c.expected, 2e-6) << EaseName(c.ease) << " at " << c.t;
}

// An easing can appear several times in the table, so the index keeps the test names unique.
INSTANTIATE_TEST_SUITE_P(Easings, EaseTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  return std::string(EaseName(info.param.ease)) + "_" + std::to_string(info.index);
});

// The ends are compared exactly, not within a tolerance, so an animation lands precisely on its
// target.
TEST(EaseEnds, EveryEasingStartsAtZeroAndEndsAtOneExactlyAndClampsOutside) {
  for (int i = 0; i < kEaseCount; ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_EQ(EaseValue(ease, 0), 0.f) << EaseName(ease);
    EXPECT_EQ(EaseValue(ease, 1), 1.f) << EaseName(ease);
    EXPECT_EQ(EaseValue(ease, -2), 0.f) << EaseName(ease);
    EXPECT_EQ(EaseValue(ease, 3), 1.f) << EaseName(ease);
    // NaN fails ordinary comparisons, so a plain range check could let it through; it must give 0.
    EXPECT_EQ(EaseValue(ease, NAN), 0.f) << EaseName(ease);
    // Near the ends the value is near them too (no jump at the clamp).
    EXPECT_NEAR(EaseValue(ease, 1e-4f), 0, 0.01) << EaseName(ease);
    EXPECT_NEAR(EaseValue(ease, 1 - 1e-4f), 1, 0.01) << EaseName(ease);
  }
}

// The loop relies on the enum values running from 0 to kEaseCount - 1 without gaps.
TEST(EaseNames, RoundTripAndRefuseUnknown) {
  for (int i = 0; i < kEaseCount; ++i) {
    const auto ease = static_cast<Ease>(i);
    EXPECT_EQ(EaseFromName(EaseName(ease)), ease);
  }
  EXPECT_EQ(EaseFromName("InOutQuart"), Ease::InOutQuart);
  // Names are case-sensitive, and an unknown one gives an empty result rather than a default
  // easing.
  EXPECT_FALSE(EaseFromName("inoutquart"));
  EXPECT_FALSE(EaseFromName(""));
}

}  // namespace
