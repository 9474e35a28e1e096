// The engine's one random source: a seed repeats its numbers, ranges keep
// their bounds, and the running Player's source is the one everything draws
// from.
#include "engine/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/test_player.h"

using namespace engine;

namespace {

std::vector<int64_t> Draws(RandomSource& source, int count) {
  std::vector<int64_t> out;
  for (int i = 0; i < count; ++i) out.push_back(source.Range(int64_t{0}, int64_t{1000000}));
  return out;
}

TEST(RandomSourceTest, IsTheStandardsSixtyFourBitTwister) {
  // The standard fixes the 10000th number of the default-seeded generator.
  RandomSource source(5489);
  uint64_t bits = 0;
  for (int i = 0; i < 10000; ++i) bits = source.Bits();
  EXPECT_EQ(bits, 9981545732273789042ull);
}

TEST(RandomSourceTest, ASeedRepeatsItsSequenceAndAnotherSeedDoesNot) {
  RandomSource a(42), b(42), c(43);
  const auto first = Draws(a, 50);
  EXPECT_EQ(first, Draws(b, 50));
  EXPECT_NE(first, Draws(c, 50));
  a.Seed(42);
  EXPECT_EQ(a.seed(), 42u);
  EXPECT_EQ(Draws(a, 50), first);
}

TEST(RandomSourceTest, RangesKeepTheirBounds) {
  RandomSource source(7);
  struct Case {
    int64_t min, maxExclusive;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 7}, Case{-5, 5}, Case{100000, 1000000}, Case{INT64_MIN, INT64_MAX}}) {
    for (int i = 0; i < 2000; ++i) {
      const int64_t v = source.Range(c.min, c.maxExclusive);
      ASSERT_GE(v, c.min);
      ASSERT_LT(v, c.maxExclusive);
    }
  }
  // An empty range gives its low end.
  EXPECT_EQ(source.Range(int64_t{5}, int64_t{5}), 5);
  EXPECT_EQ(source.Range(int64_t{5}, int64_t{2}), 5);
  EXPECT_EQ(source.Range(3.f, 3.f), 3.f);
  EXPECT_EQ(source.Range(3.f, 1.f), 3.f);

  // A small range yields each of its values.
  std::set<int64_t> seen;
  for (int i = 0; i < 600; ++i) seen.insert(source.Range(int64_t{1}, int64_t{7}));
  EXPECT_EQ(seen, (std::set<int64_t>{1, 2, 3, 4, 5, 6}));

  for (int i = 0; i < 5000; ++i) {
    const double unit = source.Value();
    ASSERT_GE(unit, 0.0);
    ASSERT_LT(unit, 1.0);
    const float f = source.Range(0.5f, 0.75f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 0.75f);
  }
}

using PlayerRandomTest = testsupport::PlayerTest;

TEST_F(PlayerRandomTest, TheStaticFaceDrawsFromTheRunningPlayersSource) {
  player().random().Seed(99);
  std::vector<int> drawn;
  for (int i = 0; i < 20; ++i) drawn.push_back(Random::Range(0, 1000));
  RandomSource same(99);
  std::vector<int> expected;
  for (int i = 0; i < 20; ++i) expected.push_back(static_cast<int>(same.Range(int64_t{0}, int64_t{1000})));
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(&Random::Source(), &player().random());
}

TEST_F(PlayerRandomTest, APlayerStartsFromTheDefaultSeed) {
  EXPECT_EQ(player().random().seed(), RandomSource::kDefaultSeed);
}

}  // namespace
