// math.random and math.randomseed draw from the engine's random source: a
// seeded Player repeats what the scripts draw, with Lua 5.1's arguments and
// errors.
#include <gtest/gtest.h>

#include "engine/random.h"
#include "lua_test.h"

using luatest::LuaPlayerTest;

namespace {

// The expected values come from a second source with the same seed, so its draws must follow the
// script's in the same order and number; one draw more or less shifts all that follow.
TEST_F(LuaPlayerTest, MathRandomDrawsFromThePlayersSource) {
  player().random().Seed(2024);
  auto drawn = lua.Execute("return math.random(1, 6), math.random(10), math.random()");
  ASSERT_TRUE(drawn);
  engine::RandomSource same(2024);
  ASSERT_EQ(drawn->size(), 3u);
  // Lua's upper bound is inclusive and Range's is exclusive, so random(1, 6) matches Range(1, 7)
  // and random(10) matches Range(1, 11).
  EXPECT_EQ((*drawn)[0].number(), static_cast<double>(same.Range(int64_t{1}, int64_t{7})));
  EXPECT_EQ((*drawn)[1].number(), static_cast<double>(same.Range(int64_t{1}, int64_t{11})));
  EXPECT_EQ((*drawn)[2].number(), same.Value());
}

TEST_F(LuaPlayerTest, MathRandomSeedStartsTheEnginesSequenceAgain) {
  Run(R"lua(
    math.randomseed(7)
    first = { math.random(1000), math.random(1000), math.random(1000) }
    math.randomseed(7)
    again = { math.random(1000), math.random(1000), math.random(1000) }
    for i = 1, 3 do assert(first[i] == again[i], "draw " .. i .. " differs") end
    for i = 1, 200 do
      local v = math.random(-3, 3)
      assert(v >= -3 and v <= 3 and v == math.floor(v), "out of range: " .. v)
      local u = math.random()
      assert(u >= 0 and u < 1, "out of [0, 1): " .. u)
    end
    assert(math.random(5, 5) == 5)
  )lua");
  // The script's randomseed reached the Player's own source rather than a separate one kept by
  // Lua.
  EXPECT_EQ(player().random().seed(), 7u);
}

// Empty intervals, a third argument, a non-number and a missing seed must each raise an error in
// the script.
TEST_F(LuaPlayerTest, MathRandomRefusesWhatLuaRefuses) {
  struct Case {
    const char* call;
    const char* error;
  };
  const Case cases[] = {
      {"math.random(0)", "interval is empty"},
      {"math.random(5, 2)", "interval is empty"},
      {"math.random(1, 2, 3)", "wrong number of arguments"},
      {"math.random('x')", "number expected"},
      {"math.randomseed()", "number expected"},
  };
  for (const Case& c : cases) {
    // The pcall sits inside the chunk, so the chunk itself succeeds and returns the flag and the
    // message; a failed Execute would mean that the test's own snippet is broken.
    auto result =
        lua.Execute(std::string("local ok, e = pcall(function() return ") + c.call + " end) return ok, tostring(e)");
    ASSERT_TRUE(result) << c.call;
    EXPECT_FALSE((*result)[0].boolean()) << c.call;
    EXPECT_NE((*result)[1].string().find(c.error), std::string::npos) << c.call << ": " << (*result)[1].string();
  }
}

}  // namespace
