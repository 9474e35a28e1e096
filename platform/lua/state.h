#pragma once
// The embedded LuaJIT state: standard libraries, optional LuaSocket, a search
// path for scripts, and named calls into the scripts.
//
//   lua::State state({.openLuaSocket = true, .searchPath = {dataPath + "lua/64"}});
//   state.DoFile("Main");                       // Main.lua from the search path
//   auto results = state.CallFunction("Game.OnInitOK");
//
// Every call into Lua goes through one protected door: errors are logged
// with a traceback and never end the program.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lua/stack.h"

namespace lua {

struct StateOptions {
  // Preloads "socket.core" and "mime.core" and puts LuaSocket's Lua modules
  // on package.path, so that `require "socket"` works.
  bool openLuaSocket = false;
  // Folders searched, in order, by DoFile and by `require`.
  std::vector<std::string> searchPath{};
  // Where LuaSocket's Lua modules live (empty: the system's install folder).
  std::string luaSocketModules{};
};

class State {
 public:
  explicit State(StateOptions options = {});
  ~State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // The owner of a Lua state (any of its threads), or null for a foreign one.
  static State* FromLua(lua_State* L);

  // The main state; null once closed.
  lua_State* L() const { return core_->L; }
  bool isOpen() const { return core_->alive(); }
  // Closes the state; references still held become inert. Called while Lua
  // is running (from a bound function), it happens when that call returns.
  void Close();

  void SetSearchPath(std::vector<std::string> folders);
  void AddSearchPath(std::string folder);
  const std::vector<std::string>& searchPath() const { return searchPath_; }
  // The file a script name stands for ("Logic/Game" or "Logic/Game.lua"):
  // the first folder of the search path that has it.
  std::optional<std::string> FindScript(std::string_view name) const;

  // Runs a script file found through the search path. False (logged) when it
  // is missing, does not compile or fails.
  bool DoFile(std::string_view name);
  // Runs source text; `chunkName` names it in messages.
  bool DoString(std::string_view code, std::string_view chunkName = "chunk");
  // Runs source text and returns what the chunk returns (nullopt on error).
  std::optional<std::vector<Value>> Execute(std::string_view code, std::string_view chunkName = "chunk");

  // Calls a function by its dotted name: "Main", "Game.OnInitOK",
  // "a.b.c". A missing function is logged (warning) and gives no results.
  template <class... A>
  std::vector<Value> CallFunction(std::string_view name, A&&... args);
  std::vector<Value> CallFunctionWith(std::string_view name, const std::vector<Value>& args);
  // As CallFunctionWith, but nothing (nullopt) when there is no such function
  // or the call failed, apart from a function that returned nothing.
  std::optional<std::vector<Value>> TryCallFunctionWith(std::string_view name, const std::vector<Value>& args);

  // Silent lookups by dotted name; empty when missing.
  Function GetFunction(std::string_view name);
  Table GetTable(std::string_view name);
  Value GetGlobal(std::string_view name);
  // Sets a global (raw: a guarded global table does not object).
  template <class V>
  void SetGlobal(std::string_view name, const V& value);
  Table NewTable();

  void CollectGarbage();
  size_t memoryInUse() const;
  // References (functions, tables, userdata values) currently held in the
  // registry by native code.
  int liveReferences() const { return core_->liveReferences; }

  detail::Core& core() { return *core_; }

 private:
  void ApplyPackagePath();
  // Pushes the value under a dotted name (nil when missing); false when the
  // lookup itself failed (logged).
  bool PushByName(lua_State* L, std::string_view name);
  // Pushes the named function, or logs why there is none.
  bool PushFunction(lua_State* L, std::string_view name);
  bool Load(lua_State* L, std::string_view code, const std::string& chunkName, const char* mode);

  std::shared_ptr<detail::Core> core_;
  std::vector<std::string> searchPath_;
  std::string luaSocketModules_;
  bool luaSocket_ = false;
};

template <class... A>
std::vector<Value> State::CallFunction(std::string_view name, A&&... args) {
  if (!isOpen()) return {};
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + LUA_MINSTACK)) return {};
  if (!PushFunction(L, name)) return {};
  (detail::PushValue(L, std::forward<A>(args)), ...);
  restore.Release();
  auto results = detail::CallAndCollect(L, restore.top(), static_cast<int>(sizeof...(A)));
  return results ? std::move(*results) : std::vector<Value>{};
}

template <class V>
void State::SetGlobal(std::string_view name, const V& value) {
  if (!isOpen()) return;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  lua_pushlstring(L, name.data(), name.size());
  detail::PushValue(L, value);
  lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace lua
