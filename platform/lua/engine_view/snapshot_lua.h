#pragma once
// Script face of the snapshots: Snapshot.Write(fileName) draws what the UI
// shows now and writes it as a PNG under the data folder. A name that would
// leave the folder (absolute, with "..", "." or an empty segment, with a
// backslash) is refused with a Lua error, as is a file that cannot be
// written.
#include <functional>
#include <string>

#include "lua/class.h"

namespace lua {

void BindSnapshot(State& state);
// The folder snapshot names are relative to (the engine's persistent data
// folder until set); the shell points it at its own data folder.
void SetSnapshotFolder(std::function<std::string()> folder);

}  // namespace lua
