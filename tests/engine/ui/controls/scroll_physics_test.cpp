// The scroll view's arithmetic on its own: covering offsets, the elastic
// edge, the spring back, inertia and normalized positions.
#include "engine/ui/controls/scroll_physics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
namespace SP = engine::ScrollPhysics;

namespace {

TEST(ScrollPhysicsTest, OffsetBringsTheContentBackOverTheView) {
  const SP::Bounds view{{0, 0}, {100, 100}};
  const SP::Bounds content{{0, -300}, {100, 100}};  // 400 tall, top edges together
  struct Case {
    Vector2 delta, expected;
    const char* what;
  };
  const Case cases[] = {
      {{0, 0}, {0, 0}, "at rest"},
      {{0, 150}, {0, 0}, "scrolled inside"},
      {{0, -20}, {0, 20}, "pulled down past the top"},
      {{0, 320}, {0, -20}, "pushed up past the bottom"},
      {{15, 0}, {-15, 0}, "sideways: the content is exactly as wide as the view"},
  };
  for (const Case& c : cases) {
    const Vector2 got = SP::OffsetToCover(view, content, c.delta, true, true);
    EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.what;
  }
  // A disabled axis never needs an offset.
  EXPECT_EQ(SP::OffsetToCover(view, content, {15, -20}, false, true), (Vector2{0, 20}));
  EXPECT_EQ(SP::OffsetToCover(view, content, {15, -20}, true, false), (Vector2{-15, 0}));
}

TEST(ScrollPhysicsTest, AShortContentIsGrownByItsPivot) {
  const SP::Bounds content{{10, 0}, {50, 40}};
  const SP::Bounds top = SP::FitContentToView(content, {100, 100}, {0, 1});
  EXPECT_EQ(top.min, (Vector2{10, -60}));
  EXPECT_EQ(top.max, (Vector2{110, 40}));
  const SP::Bounds centred = SP::FitContentToView(content, {100, 100}, {0.5f, 0.5f});
  EXPECT_EQ(centred.min, (Vector2{-20, -30}));
  EXPECT_EQ(centred.max, (Vector2{80, 70}));
  // Larger than the view: unchanged.
  EXPECT_EQ(SP::FitContentToView(content, {20, 20}, {0, 1}), content);
}

TEST(ScrollPhysicsTest, TheElasticEdgeGivesLessThanThePullAndNeverMoreThanTheView) {
  EXPECT_EQ(SP::RubberDelta(0, 100), 0);
  float last = 0;
  for (float pull : {10.f, 50.f, 100.f, 400.f, 5000.f}) {
    const float d = SP::RubberDelta(pull, 100);
    EXPECT_GT(d, last) << pull;
    EXPECT_LT(d, pull) << pull;
    EXPECT_LT(d, 100) << pull;
    EXPECT_FLOAT_EQ(SP::RubberDelta(-pull, 100), -d) << pull;
    last = d;
  }
  // 100 past a 100 view: 1 - 1 / 1.55 of the view.
  EXPECT_NEAR(SP::RubberDelta(100, 100), 100 * (1 - 1 / 1.55f), 1e-4f);
  EXPECT_EQ(SP::RubberDelta(30, 0), 0);  // a view of no size has no give
}

TEST(ScrollPhysicsTest, TheSpringSettlesOnTheTargetWithoutPassingIt) {
  float position = 0, velocity = 0;
  float previous = position;
  int frames = 0;
  for (; frames < 600 && std::fabs(position - 50) > 0.01f; ++frames) {
    position = SP::SmoothDamp(position, 50, velocity, 0.1f, 1 / 60.f);
    EXPECT_GE(position, previous);
    EXPECT_LE(position, 50);
    previous = position;
  }
  // About the smooth time (a few tenths of a second), not seconds.
  EXPECT_LT(frames, 60);
  EXPECT_GT(frames, 3);
  // No time passing moves nothing.
  velocity = 10;
  EXPECT_EQ(SP::SmoothDamp(5, 50, velocity, 0.1f, 0), 5);
}

TEST(ScrollPhysicsTest, InertiaKeepsTheRateLeftPerSecond) {
  EXPECT_NEAR(SP::Decelerate(1000, 0.135f, 1), 135, 1e-3f);
  // Sixty frames of a sixtieth come to the same second.
  float v = 1000;
  for (int i = 0; i < 60; ++i) v = SP::Decelerate(v, 0.135f, 1 / 60.f);
  EXPECT_NEAR(v, 135, 0.05f);
  EXPECT_EQ(SP::Decelerate(0.9f, 1, 1), 0);  // under one unit per second stops
  EXPECT_EQ(SP::Decelerate(-500, 0, 0.1f), 0);
  EXPECT_EQ(SP::Decelerate(-500, 1, 0.1f), -500);
}

TEST(ScrollPhysicsTest, NormalizedPositionRunsFromTheLowEdgeToTheHighEdge) {
  struct Case {
    float viewMin, viewSize, contentMin, contentSize, expected;
  };
  const Case cases[] = {
      {0, 100, 0, 400, 0},             // low edges together
      {0, 100, -300, 400, 1},          // high edges together
      {0, 100, -150, 400, 0.5f},       // half way
      {0, 100, 20, 400, -20.f / 300},  // pulled past the low edge: below 0
      {0, 100, 0, 100, 0},             // nothing hidden, not moved
      {0, 100, -10, 100, 1},           // nothing hidden, sticking out low
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(SP::NormalizedPosition(c.viewMin, c.viewSize, c.contentMin, c.contentSize), c.expected, 1e-5f)
        << c.contentMin;
  }
  // Moving by what MoveForNormalizedPosition says reads that value back.
  for (float value : {0.f, 0.25f, 1.f, 1.5f}) {
    const float move = SP::MoveForNormalizedPosition(value, 0, 100, -40, 400);
    EXPECT_NEAR(SP::NormalizedPosition(0, 100, -40 + move, 400), value, 1e-5f) << value;
  }
}

}  // namespace
