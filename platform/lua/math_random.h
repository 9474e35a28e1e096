#pragma once
// math.random and math.randomseed on the engine's random source, so that a
// seeded run (--seed) repeats what the scripts draw too.
#include <lua.hpp>

namespace lua::detail {

// Replaces math.random and math.randomseed of an opened state: the same
// arguments and errors as Lua 5.1's; randomseed seeds the engine's source.
void ServeMathRandomFromTheEngine(lua_State* L);

}  // namespace lua::detail
