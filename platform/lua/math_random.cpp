/*
 * Puts C functions over engine::Random::Source() in place of a state's math.random and
 * math.randomseed. Random turns its arguments into an inclusive interval, RandomSeed a number into
 * a 64-bit seed. The source is shared, so native draws in between change what scripts get next.
 */
#include "lua/math_random.h"

#include <cmath>
#include <cstring>

#include "engine/random.h"

namespace lua::detail {
namespace {

// Whole numbers beyond 2^53 lose their last digits in a Lua number anyway.
constexpr double kLargest = 9007199254740992.0;

int64_t WholeArgument(lua_State* L, int index) {
  const double v = std::floor(luaL_checknumber(L, index));
  // The negated comparison refuses NaN too, for which <= is false.
  if (!(std::fabs(v) <= kLargest)) luaL_argerror(L, index, "number out of range");
  return static_cast<int64_t>(v);
}

int Random(lua_State* L) {
  engine::RandomSource& source = engine::Random::Source();
  int64_t low = 1, high = 0;
  switch (lua_gettop(L)) {
    case 0: lua_pushnumber(L, source.Value()); return 1;
    case 1: high = WholeArgument(L, 1); break;
    case 2:
      low = WholeArgument(L, 1);
      high = WholeArgument(L, 2);
      break;
    default: return luaL_error(L, "wrong number of arguments");
  }
  luaL_argcheck(L, low <= high, lua_gettop(L), "interval is empty");
  // Range leaves out its upper end: random(6) asks for Range(1, 7) and gets 1..6.
  lua_pushnumber(L, static_cast<double>(source.Range(low, high + 1)));
  return 1;
}

int RandomSeed(lua_State* L) {
  const double v = luaL_checknumber(L, 1);
  uint64_t seed = 0;
  if (std::floor(v) == v && std::fabs(v) <= kLargest) {
    seed = static_cast<uint64_t>(static_cast<int64_t>(v));
  } else {
    std::memcpy(&seed, &v, sizeof seed);  // a fraction seeds by its bits
  }
  engine::Random::Source().Seed(seed);
  return 0;
}

}  // namespace

void ServeMathRandomFromTheEngine(lua_State* L) {
  lua_getfield(L, LUA_GLOBALSINDEX, "math");
  if (lua_istable(L, -1)) {
    lua_pushcfunction(L, Random);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, RandomSeed);
    lua_setfield(L, -2, "randomseed");
  }
  lua_pop(L, 1);
}

}  // namespace lua::detail
