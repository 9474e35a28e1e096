#pragma once
// Script errors the Lua layer has logged in this process: a call that raised
// an error, a chunk that did not compile, a script file that is missing or
// unreadable. They are logged and the shell goes on; a run that must not
// (a CI of game scripts) reads the count at its end.
#include <cstdint>
#include <string_view>

namespace lua {

uint64_t ScriptErrorCount();

namespace detail {
// Logs `message` at the error level and counts it.
void LogScriptError(std::string_view message);
}  // namespace detail

}  // namespace lua
