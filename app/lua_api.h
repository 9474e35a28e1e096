#pragma once
// The reference of what game scripts can use (`appcradle --lua-api`,
// docs/lua-api.md): every class, property, method, enum and global function
// of the Lua state the shell gives the scripts, read from its binding
// tables, with the template fields and messages of each component type from
// the component registry. Nothing is written by hand, so the reference
// follows the code.
#include <string>

namespace app {

// Markdown. Builds a Lua state as the game's is built (the shell installed)
// and closes it again.
std::string LuaApiReference();

}  // namespace app
