#pragma once
// Owns the Lua state of the game: opened when the manager is created, with
// the engine's script face and every registered binder; runs the entry
// script and drives the scripts' global Update/LateUpdate/FixedUpdate.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/manager_base.h"
#include "lua/state.h"

namespace framework {

class LuaManager : public Manager {
  APPCRADLE_OBJECT(LuaManager, Manager)

 public:
  // Registers native classes into a freshly opened state. Binders run in the
  // order they were added, after the engine's own script face.
  using Binder = std::function<void(lua::State&)>;
  static void AddBinder(std::string name, Binder binder);  // a second binder of one name replaces the first
  // Whether the state preloads LuaSocket (the shell sets it from LuaConst).
  static inline bool openLuaSocket = true;

  void Awake() override;
  void OnDestroy() override;

  // Sets the search path, runs "Main.lua", calls its global "Main" and
  // starts the per-frame driver.
  void InitStart(std::vector<std::string> searchPath);
  bool DoFile(std::string_view name);
  template <class... A>
  std::vector<lua::Value> CallFunction(std::string_view name, A&&... args) {
    return state_ && state_->isOpen() ? state_->CallFunction(name, std::forward<A>(args)...)
                                      : std::vector<lua::Value>{};
  }
  std::vector<lua::Value> CallFunctionWith(std::string_view name, const std::vector<lua::Value>& args);
  // nullopt when the function is missing or fails (see lua::State).
  std::optional<std::vector<lua::Value>> TryCallFunctionWith(std::string_view name,
                                                             const std::vector<lua::Value>& args);
  void LuaGC();
  void Close();

  lua::State* state() const { return state_ && state_->isOpen() ? state_.get() : nullptr; }
  bool driving() const { return driving_; }

  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  std::unique_ptr<lua::State> state_;
  bool driving_ = false;
};

}  // namespace framework
