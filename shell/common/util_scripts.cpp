// The parts of Util that reach into the Lua manager.
#include "engine/assets/builtin_resources.h"
#include "framework/facade.h"
#include "framework/lua_manager.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"

namespace shell {

std::optional<std::vector<lua::Value>> Util::CallMethod(std::string_view module, std::string_view func,
                                                        const std::vector<lua::Value>& args) {
  auto* lua = framework::Facade::Instance().GetManager<framework::LuaManager>(ManagerName::Lua);
  if (!lua) return std::nullopt;
  std::string name(module);
  name += '.';
  name += func;
  return lua->TryCallFunctionWith(name, args);
}

void Util::ClearMemory() {
  engine::BuiltinResources::UnloadUnusedAssets();
  if (auto* lua = framework::Facade::Instance().GetManager<framework::LuaManager>(ManagerName::Lua)) lua->LuaGC();
}

}  // namespace shell
