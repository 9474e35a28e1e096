// The door into Lua, call scopes and the text forms of Lua values.
#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/component.h"
#include "engine/log.h"
#include "lua/script_errors.h"
#include "lua/stack.h"

namespace lua::detail {
namespace {
// Only the addresses of these two variables matter, never their contents: an address is unique
// within the process, so as a light userdata key it cannot collide with other registry entries.
char g_coreKey;
char g_boxMarker;

// Message handler of the door: the error text with a traceback.
int Traceback(lua_State* L) {
  // lua_tostring gives null for anything but a string or number, so error({}) reaches the branch
  // below, which tries the object's __tostring before settling for its type name.
  const char* msg = lua_tostring(L, 1);
  if (!msg) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1)) msg = lua_tostring(L, -1);
    else msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 starts the trace at the function that raised the error, leaving this handler out.
  luaL_traceback(L, L, msg, 1);
  return 1;
}

// The first line of a logged error (before its traceback) ends in it.
bool IsOverflow(std::string_view message) {
  // Only the first line counts, because the traceback follows it: "a.lua:3: C stack
  // overflow\nstack traceback:..." matches by its ending, whatever position prefix Lua added.
  const std::string_view first = message.substr(0, message.find('\n'));
  const std::string_view tail = kCStackOverflow;
  return first.size() >= tail.size() && first.substr(first.size() - tail.size()) == tail;
}
}  // namespace

namespace {
std::atomic<uint64_t> g_scriptErrors{0};
}  // namespace

void LogScriptError(std::string_view message) {
  g_scriptErrors.fetch_add(1, std::memory_order_relaxed);
  engine::Log::Error(message);
}

void* CoreKey() { return &g_coreKey; }
void* BoxMarker() { return &g_boxMarker; }

// Works from a coroutine too, since all threads of a state share one registry. A state without the
// entry yields nil, which lua_touserdata turns into null.
Core* CoreOf(lua_State* L) {
  if (!L) return nullptr;
  lua_pushlightuserdata(L, &g_coreKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* core = static_cast<Core*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return core;
}

CallScope::CallScope(Core& core) : keep_(core.shared_from_this()), core_(core) {
  // Only the step from 0 to 1 enters the state; nested scopes just count. keep_ holds the core
  // alive until the destructor has finished, even if the call drops its other owners.
  if (core_.callDepth++ == 0) previousRunning_ = EnterOutermostCall(core_);
}

CallScope::~CallScope() {
  if (--core_.callDepth != 0) return;
  // Leaving comes before closing, so the core is no longer marked as in a call when CloseCore
  // runs.
  LeaveOutermostCall(core_, previousRunning_);
  if (core_.closeRequested) CloseCore(core_);
}

#ifndef NDEBUG
StackGuard::StackGuard(lua_State* L, int delta) : L_(L), expected_(lua_gettop(L) + delta) {}
StackGuard::~StackGuard() {
  if (L_ && CoreOf(L_)) assert(lua_gettop(L_) == expected_ && "a Lua binding left the stack unbalanced");
}
#endif

int& NativeDepth() {
  thread_local int depth = 0;
  return depth;
}

bool& OverflowPending() {
  thread_local bool pending = false;
  return pending;
}

void CountedCall(lua_State* L, int nargs, int nresults) {
  int& depth = NativeDepth();
  if (depth >= kMaxNativeDepth) {
    luaL_error(L, "%s", kCStackOverflow);
    return;
  }
  // Puts back the saved value instead of decrementing, so counts left behind by deeper entries
  // that an error skipped are undone as well.
  struct Restore {
    int& depth;
    int value;
    ~Restore() { depth = value; }  // LuaJIT's errors unwind through C++ frames
  } restore{depth, depth};
  ++depth;
  lua_call(L, nargs, nresults);
}

bool ProtectedCall(lua_State* L, int nargs, int nresults) {
  int& depth = NativeDepth();
  if (depth >= kMaxNativeDepth) {
    // Drops the function and its arguments, as a failed call must leave nothing. Nothing is logged
    // here; the flag carries the overflow back to the native caller.
    lua_pop(L, nargs + 1);
    OverflowPending() = true;
    return false;
  }
  Core* core = CoreOf(L);
  lua_State* running = core ? core->running : nullptr;
  // With 5 values on the stack and nargs 2, the function sits at 3. The handler takes slot 3 and
  // moves it to 4; removing the handler afterwards shifts the results, or the error message, down
  // to 3.
  const int fn = lua_gettop(L) - nargs;
  lua_pushcfunction(L, Traceback);
  lua_insert(L, fn);
  const int outer = depth++;
  const int status = lua_pcall(L, nargs, nresults, fn);
  depth = outer;  // also what an error unwinding past a counted entry left
  lua_remove(L, fn);
  if (core) core->running = running;  // an error may have skipped a binding's own restore
  // The traceback taken where the overflow was first raised shows the
  // recursion; the outermost door logs that one.
  thread_local std::string overflowTrace;
  if (status == 0) {
    // A script may have caught the overflow with pcall and still succeeded, so the leftovers are
    // cleared here, or a later, unrelated error would pick them up.
    if (outer == 0) {
      OverflowPending() = false;
      overflowTrace.clear();
    }
    return true;
  }
  // Copied before the pop, after which Lua may collect the string.
  std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error without a message)";
  lua_pop(L, 1);
  if (outer > 0 && IsOverflow(message)) {
    if (overflowTrace.empty()) overflowTrace = std::move(message);
    OverflowPending() = true;  // on through the native caller, to the outermost door
    return false;
  }
  if (outer == 0) {
    OverflowPending() = false;
    // The saved trace replaces the message only if this error is the overflow too; any other error
    // keeps its own text.
    if (!overflowTrace.empty() && IsOverflow(message)) message = std::move(overflowTrace);
    overflowTrace.clear();
  }
  if (status == LUA_ERRMEM) message = "Lua is out of memory: " + message;
  LogScriptError(message);
  return false;
}

// `top` is the height below the function, so with top 4 and a height of 7 after the call, the
// three results are slots 5 to 7. No results give an empty vector, while a failed call gives
// nullopt.
std::optional<std::vector<Value>> CallAndCollect(lua_State* L, int top, int nargs) {
  if (!ProtectedCall(L, nargs, LUA_MULTRET)) {
    lua_settop(L, top);
    return std::nullopt;
  }
  TopRestorer restore(L);
  const int n = lua_gettop(L) - top;
  std::vector<Value> out;
  out.reserve(n);
  for (int i = 1; i <= n; ++i) out.push_back(Value::FromStack(L, top + i));
  lua_settop(L, top);
  restore.Release();
  return out;
}

std::string NumberText(double value) {
  // Below 2^53 whole doubles are exact and fit a long long, so 3.0 prints as "3" and -0.0 as "0".
  // Larger or fractional values go through to_chars.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    return buf;
  }
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc{} ? std::string(buf, end) : std::string("nan");
}

std::string DescribeBox(const Box& box) {
  if (!box.cls) return "(collected object)";
  if (box.cls->engineObject) {
    // The locked pointer must outlive `name` below, which refers into the object instead of
    // copying.
    auto alive = box.LockObject();
    if (!alive) return box.cls->name + " (destroyed)";
    // A component goes by its object's name.
    const auto* component = dynamic_cast<const engine::Component*>(alive.get());
    const std::string& name = component && component->sceneObject() ? component->sceneObject()->name : alive->name;
    return name + " (" + box.cls->name + ")";
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", box.record);
  return box.cls->name + ": " + buf;
}

std::string TextOf(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: return "nil";
    case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
    // Numbers are handled apart from strings because lua_tolstring would convert the stack slot
    // itself to a string.
    case LUA_TNUMBER: return NumberText(lua_tonumber(L, idx));
    case LUA_TSTRING: {
      size_t len = 0;
      const char* s = lua_tolstring(L, idx, &len);
      return std::string(s, len);
    }
    case LUA_TUSERDATA:
      if (Box* box = ToBox(L, idx)) return DescribeBox(*box);
      [[fallthrough]];
    default: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%p", lua_topointer(L, idx));
      return std::string(luaL_typename(L, idx)) + ": " + buf;
    }
  }
}

std::string TypeNameAt(lua_State* L, int idx) {
  if (lua_type(L, idx) == LUA_TNONE) return "no value";
  if (Box* box = ToBox(L, idx); box && box->cls) return box->cls->name;
  return luaL_typename(L, idx);
}

float VectorField(lua_State* L, int idx, const char* key, bool required, float fallback, const char* shape) {
  // The key pushed next would shift a relative index: -1 with 5 values becomes 5. Pseudo-indices
  // do not move and stay as they are.
  if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
  lua_pushstring(L, key);
  lua_rawget(L, idx);
  const int t = lua_type(L, -1);
  // Read and popped before any throw, so the stack is balanced on every path. The type check that
  // follows rejects numeric strings such as "1", although lua_tonumber would accept them.
  const double v = lua_tonumber(L, -1);
  lua_pop(L, 1);
  if (t == LUA_TNUMBER) return static_cast<float>(v);
  if (t == LUA_TNIL && !required) return fallback;
  throw ConversionError(std::string(shape) + " table expected, field '" + key + "' is " +
                        (t == LUA_TNIL ? "missing" : lua_typename(L, t)));
}

void PushVectorTable(lua_State* L, std::initializer_list<std::pair<const char*, float>> fields) {
  lua_createtable(L, 0, static_cast<int>(fields.size()));
  for (auto& [k, v] : fields) {
    // The float widens to Lua's double, so 0.1f arrives in the script as roughly 0.100000001.
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k);
  }
}

}  // namespace lua::detail

namespace lua {
// Counts the errors of all states in the process, one for each LogScriptError call.
uint64_t ScriptErrorCount() { return detail::g_scriptErrors.load(std::memory_order_relaxed); }
}  // namespace lua
