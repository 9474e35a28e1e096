/*
 * Hosts a Lua 5.1 style interpreter: it opens and prepares the state, loads scripts from search
 * folders or from strings, and finds and calls Lua values by dotted name. Operations that run Lua
 * code share one shape: check that the state is open, enter a CallScope on the shared Core, take
 * the current thread, and let a TopRestorer put the stack back on early return. Compile errors go
 * to the log and come back as false or an empty optional. The Core's call depth also decides
 * whether destroying the State closes Lua at once or only requests it.
 */
#include "lua/state.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.h"
#include "lua/math_random.h"
#include "lua/script_errors.h"

extern "C" {
// LuaSocket's C entry points are linked into the program; the constructor hands them to Lua by
// name, so no native library has to be found on disk.
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

#ifndef APPCRADLE_LUASOCKET_LUA_DIR
// Fallback when the build sets no folder; it applies only if the options leave luaSocketModules
// empty.
#define APPCRADLE_LUASOCKET_LUA_DIR "/usr/share/lua/5.1"
#endif

namespace lua {
namespace {

int Panic(lua_State* L) {
  // lua_tostring gives null for an error value that is neither string nor number, such as a table,
  // hence the "?" below.
  const char* msg = lua_tostring(L, -1);
  engine::Log::Error(std::string("Lua panic (unprotected error): ") + (msg ? msg : "?"));
  return 0;  // LuaJIT then ends the process
}

// Resolves a dotted name from the globals; nil when a part is missing or
// cannot be indexed. Runs inside the door, so a guarded global table may
// raise an error here safely.
int ResolveName(lua_State* L) {
  size_t len = 0;
  // The pointer stays valid through the walk because the name remains at stack index 1, which
  // keeps the string from being collected.
  const char* s = lua_tolstring(L, 1, &len);
  const char* end = s + len;
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  for (;;) {
    const int t = lua_type(L, -1);
    // luaL_getmetafield pushes something only when the field exists, so the pop happens only on
    // that branch and the stack stays level either way.
    const bool indexable =
        t == LUA_TTABLE || (t == LUA_TUSERDATA && luaL_getmetafield(L, -1, "__index") && (lua_pop(L, 1), true));
    if (!indexable) {
      lua_pushnil(L);
      return 1;
    }
    const char* dot = static_cast<const char*>(std::memchr(s, '.', static_cast<size_t>(end - s)));
    const char* partEnd = dot ? dot : end;
    // For "a.b" the first pass looks up "a" and moves s past the dot; the second finds no dot and
    // looks up "b". An empty part, as in "a..b", is looked up as the empty string key.
    lua_pushlstring(L, s, static_cast<size_t>(partEnd - s));
    // The lookup honours __index, and removing the parent afterwards leaves a single working value
    // however deep the name goes.
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (!dot) return 1;
    s = dot + 1;
  }
}

// Library functions that call back into Lua from C (string.gsub's
// replacement, a coroutine resumed from inside another) nest on the C
// stack: counted like the door, so recursing through them ends in a Lua
// error instead of a crash. Upvalue 1: the library's function.
int CountedForward(lua_State* L) {
  // Moves the library function below its arguments: a call with (x, y) leaves f, x, y on the
  // stack, so the argument count is the top minus one.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  detail::CountedCall(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// coroutine.wrap: the function it makes resumes, so it is counted too.
int CountedWrap(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  // Creating the coroutine runs none of its body, so a plain call is enough here; the function it
  // returns becomes upvalue 1 of a counted wrapper.
  lua_call(L, lua_gettop(L) - 1, 1);
  lua_pushcclosure(L, CountedForward, 1);
  return 1;
}

// Must run after luaL_openlibs, since it indexes the string and coroutine tables. The original
// function is fetched before its field is overwritten and lives on as the wrapper's upvalue.
void CountLibraryCallbacks(lua_State* L) {
  const struct {
    const char* table;
    const char* name;
    lua_CFunction wrapper;
  } wrapped[] = {
      {"string", "gsub", CountedForward},
      {"coroutine", "resume", CountedForward},
      {"coroutine", "wrap", CountedWrap},
  };
  for (const auto& w : wrapped) {
    lua_getfield(L, LUA_GLOBALSINDEX, w.table);
    lua_getfield(L, -1, w.name);
    lua_pushcclosure(L, w.wrapper, 1);
    lua_setfield(L, -2, w.name);
    lua_pop(L, 1);
  }
}

// Wrapped as a C function so that CollectGarbage can run it, and the __gc finalizers it triggers,
// inside a protected call.
int CollectAll(lua_State* L) {
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}

// Only a whole ".." part is refused: "a/../b" fails while "a/..b" passes. Both slash styles count
// as separators on every platform.
bool ValidScriptName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  std::string_view rest = name;
  while (!rest.empty()) {
    const size_t sep = rest.find_first_of("/\\");
    const std::string_view part = rest.substr(0, sep);
    if (part == "..") return false;
    rest = sep == std::string_view::npos ? std::string_view{} : rest.substr(sep + 1);
  }
  // C file functions stop at a NUL byte, so a name holding one would open a different path from
  // the one checked here.
  return name.find('\0') == std::string_view::npos;
}

std::string Joined(const std::vector<std::string>& folders) {
  std::string out;
  for (auto& f : folders) out += (out.empty() ? "" : ", ") + f;
  return out.empty() ? "(empty)" : out;
}

}  // namespace

State::State(StateOptions options)
    : searchPath_(std::move(options.searchPath)),
      luaSocketModules_(options.luaSocketModules.empty() ? std::string(APPCRADLE_LUASOCKET_LUA_DIR)
                                                         : std::move(options.luaSocketModules)),
      luaSocket_(options.openLuaSocket) {
  core_ = std::make_shared<detail::Core>();
  lua_State* L = luaL_newstate();
  if (!L) throw std::runtime_error("cannot create a Lua state (out of memory)");
  core_->L = L;
  core_->owner = this;
  lua_atpanic(L, Panic);
  // The registry is shared by all coroutines of a state, so the Core can be found from whichever
  // lua_State a C function receives.
  lua_pushlightuserdata(L, detail::CoreKey());
  lua_pushlightuserdata(L, core_.get());
  lua_rawset(L, LUA_REGISTRYINDEX);
  luaL_openlibs(L);
  detail::ServeMathRandomFromTheEngine(L);
  CountLibraryCallbacks(L);

  // Identity caches of pushed objects; their values are weak so that Lua
  // still collects userdata nobody uses.
  for (int* slot : {&core_->objectCache, &core_->recordCache}) {
    // The registry reference keeps the cache table itself alive; only its entries are weak.
    // luaL_ref pops the table, so each pass leaves the stack as it was.
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    *slot = luaL_ref(L, LUA_REGISTRYINDEX);
  }

  if (luaSocket_) {
    lua_getfield(L, LUA_GLOBALSINDEX, "package");
    lua_getfield(L, -1, "preload");
    // Entries in package.preload are consulted before package.path, and the function runs only
    // when a script first requires the module.
    lua_pushcfunction(L, luaopen_socket_core);
    lua_setfield(L, -2, "socket.core");
    lua_pushcfunction(L, luaopen_mime_core);
    lua_setfield(L, -2, "mime.core");
    lua_pop(L, 2);
  }
  ApplyPackagePath();
}

State::~State() {
  // Cleared first, so that FromLua returns null to code still running on the Core after this
  // object is gone.
  core_->owner = nullptr;
  // Closing now would free the Lua stack that calls still in progress are using, so only a request
  // is recorded.
  if (core_->callDepth > 0) {
    engine::Log::Error("lua::State destroyed while Lua is running; it closes when that call returns");
    core_->closeRequested = true;
    return;
  }
  detail::CloseCore(*core_);
}

State* State::FromLua(lua_State* L) {
  detail::Core* core = detail::CoreOf(L);
  return core ? core->owner : nullptr;
}

void State::Close() { detail::CloseCore(*core_); }

void State::SetSearchPath(std::vector<std::string> folders) {
  searchPath_ = std::move(folders);
  ApplyPackagePath();
}

void State::AddSearchPath(std::string folder) {
  searchPath_.push_back(std::move(folder));
  ApplyPackagePath();
}

// `require` looks only where DoFile looks (plus LuaSocket's modules); no
// folder relative to the working directory and no native modules from disk.
void State::ApplyPackagePath() {
  // On a closed state the new folders are still kept in searchPath_; only the Lua side is skipped.
  if (!isOpen()) return;
  std::string path;
  for (auto& folder : searchPath_) {
    // Trailing slashes are dropped but a lone "/" is kept. Folders "/a/" and "b" give
    // "/a/?.lua;b/?.lua".
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    path += (path.empty() ? "" : ";") + f + "/?.lua";
  }
  if (luaSocket_) path += (path.empty() ? "" : ";") + luaSocketModules_ + "/?.lua";
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  // Raw access is used because this runs outside a protected call: a metatable on the globals or
  // on package could otherwise raise an error here. Scripts may also have replaced package, hence
  // the table check.
  lua_pushliteral(L, "package");
  lua_rawget(L, LUA_GLOBALSINDEX);
  if (!lua_istable(L, -1)) return;
  lua_pushliteral(L, "path");
  lua_pushlstring(L, path.data(), path.size());
  lua_rawset(L, -3);
  lua_pushliteral(L, "cpath");
  lua_pushliteral(L, "");
  lua_rawset(L, -3);
}

// Folders are tried in order and the first match wins. A name such as "ui\menu" is searched as
// "ui/menu.lua".
std::optional<std::string> State::FindScript(std::string_view name) const {
  if (!ValidScriptName(name)) return std::nullopt;
  std::string relative(name);
  for (char& c : relative)
    if (c == '\\') c = '/';
  // The length test comes first because size() - 4 would wrap around for shorter names. The match
  // is case sensitive, so "a.LUA" becomes "a.LUA.lua".
  if (relative.size() < 4 || relative.compare(relative.size() - 4, 4, ".lua") != 0) relative += ".lua";
  for (auto& folder : searchPath_) {
    std::error_code ec;
    const auto candidate = std::filesystem::path(folder) / relative;
    // With the error_code overload, a folder that cannot be examined counts as no match instead of
    // throwing.
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return std::nullopt;
}

// On success the compiled chunk is left on the stack for the caller to run; on failure the error
// is popped and the stack is as before.
bool State::Load(lua_State* L, std::string_view code, const std::string& chunkName, const char* mode) {
  if (luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), mode) == 0) return true;
  // Copied before the pop, after which Lua may collect the string.
  std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "cannot load Lua chunk";
  lua_pop(L, 1);
  detail::LogScriptError(message);
  return false;
}

bool State::DoFile(std::string_view name) {
  if (!isOpen()) return false;
  // FindScript makes the same check, but it would report a malformed name as merely not found.
  if (!ValidScriptName(name)) {
    detail::LogScriptError("Lua script name '" + std::string(name) +
                           "' must be a relative path inside the search path");
    return false;
  }
  auto file = FindScript(name);
  if (!file) {
    detail::LogScriptError("Lua script '" + std::string(name) + "' not found in the search path " +
                           Joined(searchPath_));
    return false;
  }
  // Binary mode keeps the bytes of compiled chunks unchanged.
  std::ifstream in(*file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  // Catches a file that could not be opened. An empty file sets the fail bit on content, not on
  // in, so it passes and runs as an empty chunk.
  if (!in) {
    detail::LogScriptError("cannot read Lua script '" + *file + "'");
    return false;
  }
  // Declared before the TopRestorer and so destroyed after it: the stack is reset while the scope
  // still holds.
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  const std::string code = content.str();
  // Files may hold compiled chunks as well as source.
  if (!Load(L, code, "@" + *file, nullptr)) return false;
  return detail::ProtectedCall(L, 0, 0);
}

// A script that returns nothing still yields an engaged optional with an empty vector, which
// counts as success.
bool State::DoString(std::string_view code, std::string_view chunkName) { return Execute(code, chunkName).has_value(); }

std::optional<std::vector<Value>> State::Execute(std::string_view code, std::string_view chunkName) {
  if (!isOpen()) return std::nullopt;
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  std::string chunk(chunkName);
  // Lua shows a name starting with "=" or "@" as a label; without either it would quote the name
  // as source text. "boot" becomes "=boot".
  if (chunk.empty() || (chunk.front() != '=' && chunk.front() != '@')) chunk = "=" + chunk;
  // Mode "t" accepts source text only, unlike DoFile, which passes no mode and so takes compiled
  // chunks too.
  if (!Load(L, code, chunk, "t")) return std::nullopt;
  restore.Release();
  return detail::CallAndCollect(L, restore.top(), 0);
}

// True means the lookup raised no error, not that the name exists: a missing value is pushed as
// nil.
bool State::PushByName(lua_State* L, std::string_view name) {
  lua_pushcfunction(L, ResolveName);
  lua_pushlstring(L, name.data(), name.size());
  return detail::ProtectedCall(L, 1, 1);
}

bool State::PushFunction(lua_State* L, std::string_view name) {
  if (!PushByName(L, name)) return false;
  const int t = lua_type(L, -1);
  if (t == LUA_TFUNCTION) return true;
  // Objects with a __call metafield count as functions; the metafield is popped so that the object
  // itself is on top for the call.
  if ((t == LUA_TTABLE || t == LUA_TUSERDATA) && luaL_getmetafield(L, -1, "__call")) {
    lua_pop(L, 1);
    return true;
  }
  lua_pop(L, 1);
  if (t == LUA_TNIL) engine::Log::Warning("Lua function '" + std::string(name) + "' does not exist");
  else engine::Log::Warning("Lua value '" + std::string(name) + "' is a " + lua_typename(L, t) + ", not a function");
  return false;
}

// Failure and a call without results both come back as an empty vector; TryCallFunctionWith tells
// them apart.
std::vector<Value> State::CallFunctionWith(std::string_view name, const std::vector<Value>& args) {
  auto results = TryCallFunctionWith(name, args);
  return results ? std::move(*results) : std::vector<Value>{};
}

std::optional<std::vector<Value>> State::TryCallFunctionWith(std::string_view name, const std::vector<Value>& args) {
  if (!isOpen()) return std::nullopt;
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  // Reserves room for the arguments plus the usual working slots before anything is pushed, as the
  // Lua API does not grow the stack by itself.
  if (!lua_checkstack(L, static_cast<int>(args.size()) + LUA_MINSTACK)) {
    engine::Log::Error("Lua function '" + std::string(name) + "': too many arguments (" + std::to_string(args.size()) +
                       ")");
    return std::nullopt;
  }
  if (!PushFunction(L, name)) return std::nullopt;
  // Arguments go above the function in order, the layout a Lua call expects.
  for (auto& a : args) a.Push(L);
  restore.Release();
  return detail::CallAndCollect(L, restore.top(), static_cast<int>(args.size()));
}

Value State::GetGlobal(std::string_view name) {
  if (!isOpen()) return {};
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  if (!PushByName(L, name)) return {};
  // The result is built before the TopRestorer's destructor drops the stack slot it is read from.
  return Value::FromStack(L, -1);
}

// Only real functions qualify here; a table with __call, which PushFunction accepts, gives an
// empty Function.
Function State::GetFunction(std::string_view name) {
  Value v = GetGlobal(name);
  return v.type() == Value::Type::Function ? v.function().Clone() : Function{};
}

Table State::GetTable(std::string_view name) {
  Value v = GetGlobal(name);
  return v.type() == Value::Type::Table ? v.table().Clone() : Table{};
}

Table State::NewTable() {
  if (!isOpen()) return {};
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  lua_newtable(L);
  return Table::FromStack(L, -1);
}

void State::CollectGarbage() {
  if (!isOpen()) return;
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  lua_pushcfunction(L, CollectAll);
  detail::ProtectedCall(L, 0, 0);
}

size_t State::memoryInUse() const {
  if (!isOpen()) return 0;
  lua_State* L = core_->L;
  // Lua reports whole kilobytes and the remaining bytes separately: 3 and 200 make 3 * 1024 + 200
  // = 3272.
  return static_cast<size_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + static_cast<size_t>(lua_gc(L, LUA_GCCOUNTB, 0));
}

}  // namespace lua
