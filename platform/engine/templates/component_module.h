#pragma once
// A layer's component descriptions: one entry per area, registered in the
// table's order (a base type before the types derived from it). Each layer
// keeps one table and one function that runs it once per process:
// engine::RegisterEngineComponents (the core), engine::RegisterUiComponents
// (the UI layer), lua::RegisterUiScriptMembers (the script layer's members
// of UI types: what takes Lua functions) and shell::RegisterShellComponents;
// shell::Install calls them in that order, and a program or test that loads
// templates or opens a Lua state without the shell calls the one of the
// highest layer it uses. Each runs the layers below it first, so the order
// cannot be got wrong.
#include <mutex>
#include <span>

namespace engine {

struct ComponentModule {
  const char* area;         // for readers: "controls", "canvas", ...
  void (*registerTypes)();  // the area's RegisterComponent / DefineEnum calls
};

// Runs `modules` in order the first time `once` is passed.
inline void RegisterModules(std::once_flag& once, std::span<const ComponentModule> modules) {
  std::call_once(once, [modules] {
    for (const ComponentModule& m : modules) m.registerTypes();
  });
}

}  // namespace engine
