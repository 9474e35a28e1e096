// print and Log: script output goes to the engine log.
#include "engine/log.h"
#include "lua/engine_view/engine_view.h"

namespace lua {
namespace {

bool WriteLog(engine::LogLevel level, const char* text, size_t length) noexcept {
  try {
    engine::Log::Write(level, std::string_view(text, length));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Like Lua's print: every argument through tostring, joined by tabs; one
// info entry. Plain C API only, so a Lua error skips nothing.
int Print(lua_State* L) {
  const int n = lua_gettop(L);
  lua_getfield(L, LUA_GLOBALSINDEX, "tostring");
  const int tostring = lua_gettop(L);
  luaL_Buffer buffer;
  luaL_buffinit(L, &buffer);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&buffer, '\t');
    lua_pushvalue(L, tostring);
    lua_pushvalue(L, i);
    detail::CountedCall(L, 1, 1);  // a __tostring may print again
    if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
    luaL_addvalue(&buffer);
  }
  luaL_pushresult(&buffer);
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  WriteLog(engine::LogLevel::Info, text, length);
  return 0;
}

}  // namespace

void BindLog(State& state) {
  lua_State* L = state.L();
  lua_pushliteral(L, "print");
  lua_pushcfunction(L, Print);
  lua_rawset(L, LUA_GLOBALSINDEX);

  StaticClass(state, "Log")
      .Function("Info", [](const Value& v) { engine::Log::Info(v.ToString()); })
      .Function("Warning", [](const Value& v) { engine::Log::Warning(v.ToString()); })
      .Function("Error", [](const Value& v) { engine::Log::Error(v.ToString()); });
}

}  // namespace lua
