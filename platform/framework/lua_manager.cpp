/*
 * Opens the Lua state, fills it with native classes and forwards calls and frame ticks to it.
 * Awake must come first, then InitStart, which runs the entry script and turns the ticks on.
 * Binders and openLuaSocket are read only in Awake, so they must be set before it. Once the state
 * is closed, calls return empty results and ticks do nothing.
 */
#include "framework/lua_manager.h"

#include <utility>

#include "engine/log.h"
#include "engine/time.h"
#include "framework/framework_lua.h"
#include "lua/engine_view/engine_view.h"

namespace framework {
namespace {
// A function-local static is built on first use, so AddBinder also works from static initialisers
// in other source files.
std::vector<std::pair<std::string, LuaManager::Binder>>& Binders() {
  static std::vector<std::pair<std::string, LuaManager::Binder>> binders;
  return binders;
}
}  // namespace

void LuaManager::AddBinder(std::string name, Binder binder) {
  for (auto& [n, b] : Binders())
    if (n == name) {
      // Replacing in place keeps the binder's original position in the running order.
      b = std::move(binder);
      return;
    }
  Binders().emplace_back(std::move(name), std::move(binder));
}

void LuaManager::Awake() {
  if (state_) return;
  lua::StateOptions options;
  options.openLuaSocket = openLuaSocket;
  state_ = std::make_unique<lua::State>(std::move(options));
  lua::OpenEngineView(*state_);
  BindFramework(*state_);
  for (auto& [name, binder] : Binders()) binder(*state_);
}

void LuaManager::OnDestroy() { Close(); }

// Main is called only if Main.lua ran, but the ticks start either way. They start last, so no
// Update reaches the scripts before Main has returned.
void LuaManager::InitStart(std::vector<std::string> searchPath) {
  if (!state()) return;
  state_->SetSearchPath(std::move(searchPath));
  if (state_->DoFile("Main.lua")) state_->CallFunction("Main");
  driving_ = true;
}

bool LuaManager::DoFile(std::string_view name) { return state() && state_->DoFile(name); }

std::vector<lua::Value> LuaManager::CallFunctionWith(std::string_view name, const std::vector<lua::Value>& args) {
  return state() ? state_->CallFunctionWith(name, args) : std::vector<lua::Value>{};
}

std::optional<std::vector<lua::Value>> LuaManager::TryCallFunctionWith(std::string_view name,
                                                                       const std::vector<lua::Value>& args) {
  return state() ? state_->TryCallFunctionWith(name, args) : std::nullopt;
}

void LuaManager::LuaGC() {
  if (state()) state_->CollectGarbage();
}

// The State object is kept after closing, so a later Awake returns early and does not open a new
// one. Closing before Awake only clears the flag.
void LuaManager::Close() {
  driving_ = false;
  if (state_) state_->Close();
}

// The scripts opt in to each per-frame call by defining the global function.
void LuaManager::Update() {
  if (!driving_ || !state()) return;
  // The global is looked up on every tick, so a script can define, replace or clear Update at any
  // time.
  if (lua::Function f = state_->GetFunction("Update"))
    f.Call(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaManager::LateUpdate() {
  if (!driving_ || !state()) return;
  if (lua::Function f = state_->GetFunction("LateUpdate")) f.Call();
}

void LuaManager::FixedUpdate() {
  if (!driving_ || !state()) return;
  if (lua::Function f = state_->GetFunction("FixedUpdate")) f.Call(engine::Time::fixedDeltaTime());
}

}  // namespace framework
