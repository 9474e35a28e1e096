#pragma once
// A player on the manual clock and a Lua state with the real bindings, made
// once per fuzz process for the targets whose parser hands results to the
// scripts.
namespace engine {
class Player;
}
namespace lua {
class State;
}

namespace fuzz {

struct ScriptHost {
  engine::Player* player;
  lua::State* lua;
};

// Made on first use and kept to the end of the process.
ScriptHost& Scripts();

}  // namespace fuzz
