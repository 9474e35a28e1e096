#pragma once
// Settings of the Lua runtime. The folders are development-time sources,
// not read on a phone; they follow the platform profile's paths.
#include <string>

namespace shell {

struct LuaConst {
  static std::string luaDir();         // application data folder + "/Appcradle/Lua"
  static std::string bindingLuaDir();  // the binding layer's own scripts, beside it
  static constexpr const char* osDir = "Android";
  static std::string luaResDir();  // persistent data folder + "/Android/Lua"
  static std::string zbsDir();     // luaResDir + "/mobdebug/"
  static inline bool openLuaSocket = true;
  static inline bool openLuaDebugger = true;
};

}  // namespace shell
