#pragma once
// Internals shared by the state, the references and the binding templates.
// Nothing here is meant for callers outside platform/lua.
#include <csignal>
#include <lua.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {
class Object;
}

namespace lua {
class State;

namespace detail {

struct ClassInfo;
struct FunctionRecord;

// Outlives the Lua state it describes: references keep it, so one made on a
// state that has since been closed finds `L` null and does nothing.
struct Core : std::enable_shared_from_this<Core> {
  Core();
  ~Core();
  lua_State* L = nullptr;  // the main state; null once closed
  State* owner = nullptr;
  bool closing = false;
  int liveReferences = 0;
  int callDepth = 0;                                // nested calls into Lua through the door
  bool closeRequested = false;                      // Close() while Lua was running
  lua_State* running = nullptr;                     // the thread inside a bound function, if any
  volatile std::sig_atomic_t interruptPending = 0;  // see lua/interrupt.h

  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::unordered_map<std::type_index, ClassInfo*> classesByType;
  std::unordered_map<std::string, ClassInfo*> classesByName;
  std::vector<std::unique_ptr<FunctionRecord>> functions;
  int objectCache = LUA_NOREF;  // instance id -> userdata (weak values)
  int recordCache = LUA_NOREF;  // address -> userdata (weak values)

  bool alive() const { return L != nullptr && !closing; }
  // The thread to push onto: the one running a bound function, else main.
  lua_State* thread() const { return running ? running : L; }
  ClassInfo* FindClass(std::type_index type) const {
    auto it = classesByType.find(type);
    return it == classesByType.end() ? nullptr : it->second;
  }
};

// The core of a state made by lua::State, or null for a foreign state.
Core* CoreOf(lua_State* L);
// Closes the Lua state now, or when the outermost running call returns.
void CloseCore(Core& core);
// Registry key of the core pointer.
void* CoreKey();
// Registry key of the marker that tells our userdata metatables.
void* BoxMarker();

// Thrown by conversions; the binding entry turns it into a Lua error that
// names the argument and the function.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A Lua error raised by the binding layer itself (bad self, destroyed
// object, no matching overload). Carries the script position prefix.
class BindingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Counts a call into Lua; a Close() requested meanwhile runs when the
// outermost call has returned.
class CallScope {
 public:
  explicit CallScope(Core& core);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  std::shared_ptr<Core> keep_;
  Core& core_;
  Core* previousRunning_ = nullptr;
};

// The outermost call into a state begins (returns the state that ran
// before, for a state called from another's call) and ends.
Core* EnterOutermostCall(Core& core);
void LeaveOutermostCall(Core& core, Core* previous);

// Restores the stack top when a native step fails half-way.
class TopRestorer {
 public:
  explicit TopRestorer(lua_State* L) : L_(L), top_(lua_gettop(L)) {}
  ~TopRestorer() {
    if (L_) lua_settop(L_, top_);
  }
  void Release() { L_ = nullptr; }
  int top() const { return top_; }
  TopRestorer(const TopRestorer&) = delete;
  TopRestorer& operator=(const TopRestorer&) = delete;

 private:
  lua_State* L_;
  int top_;
};

// Debug builds check that a scope leaves the stack as it found it (plus
// `delta` values).
class StackGuard {
 public:
#ifndef NDEBUG
  explicit StackGuard(lua_State* L, int delta = 0);
  ~StackGuard();
#else
  explicit StackGuard(lua_State*, int = 0) {}
#endif
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

#ifndef NDEBUG
 private:
  lua_State* L_;
  int expected_;
#endif
};

// The one door into Lua: calls the function below `nargs` arguments on top
// of the stack with a traceback handler. On error logs the message with its
// traceback, leaves nothing and returns false; on success leaves `nresults`
// (or all with LUA_MULTRET) results.
//
// Entries from native code into Lua nest on the C stack (a bound function
// calling back into the script that called it). Past kMaxNativeDepth on one
// thread the door runs nothing, and the bound function that led to it
// raises "C stack overflow" in its calling script; the error unwinds
// through the enclosing doors and is logged once, by the outermost one, as
// Lua's own recursion ends in one "stack overflow".
bool ProtectedCall(lua_State* L, int nargs, int nresults);

inline constexpr int kMaxNativeDepth = 200;
inline constexpr const char* kCStackOverflow = "C stack overflow";
// Native->Lua entries running on this thread.
int& NativeDepth();
// Set when an entry was refused (or failed with the overflow) on the way
// back to the bound function that raises it.
bool& OverflowPending();
// lua_call for a lua_CFunction that calls back into Lua itself (print's
// tostring, string.gsub's replacement): counted like the door; past the
// limit it raises "C stack overflow" in the calling script.
void CountedCall(lua_State* L, int nargs, int nresults);

// Text form of the value at `idx` without running metamethods: strings as
// they are, numbers in shortest round-trip form, "true"/"false", "nil",
// bound objects as "Name (Class)", other kinds as "<type>: <address>".
std::string TextOf(lua_State* L, int idx);
std::string NumberText(double value);

// Type name for messages: a bound object's class name, else Lua's name.
std::string TypeNameAt(lua_State* L, int idx);

}  // namespace detail
}  // namespace lua
