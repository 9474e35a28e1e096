// Class tables, metatables and the entry point of every bound function.
//
// The lua_CFunctions here either run plain C API calls only, or keep every
// native object inside a try block and raise the Lua error after it has
// ended: lua_error must never skip a destructor or leave from a handler.
#include "lua/class.h"

#include <algorithm>
#include <cassert>
#include <exception>
#include <utility>

#include "engine/log.h"

namespace lua::detail {
namespace {

// Holds error text outside the functions that raise it: lua_error leaves without running
// destructors, so a local string there would leak.
std::string& PendingError() {
  thread_local std::string message;
  return message;
}

// Raises the pending message as a Lua error; `where` prefixes the calling
// script's position.
int RaisePending(lua_State* L, bool where) {
  if (where) luaL_where(L, 1);
  else lua_pushliteral(L, "");
  // Only a reference, so nothing needs destroying when lua_error leaves; Lua makes its own copy of
  // the bytes.
  const std::string& message = PendingError();
  lua_pushlstring(L, message.data(), message.size());
  lua_concat(L, 2);
  return lua_error(L);
}

// Returns self as a pointer to the record's class, and hands the caller a strong reference through
// `keep`, so the object stays allocated for the whole call even if the script drops it meanwhile.
// A destroyed engine object gets its own error. An engine object offered to a record class, or the
// reverse, leaves self null and ends in the "bad self" error.
void* CheckSelf(lua_State* L, const FunctionRecord& rec, std::shared_ptr<const void>* keep) {
  Box* box = ToBox(L, 1);
  void* self = nullptr;
  if (box && box->cls) {
    if (box->cls->engineObject && rec.cls->engineObject) {
      auto alive = box->LockObject();
      if (!alive) ThrowDestroyed(*box);
      self = rec.cls->fromObject(box->object);
      if (self) *keep = alive;
    } else if (!box->cls->engineObject && !rec.cls->engineObject) {
      self = CastRecord(*box, rec.cls);
      if (self) *keep = box->strong;
    }
  }
  if (!self)
    throw BindingError("bad self for '" + rec.name + "' (" + rec.cls->name + " expected, got " + TypeNameAt(L, 1) +
                       "); call methods with ':'");
  return self;
}

std::string ArgumentTypes(lua_State* L, int base, int nargs) {
  std::string out = "(";
  for (int i = 0; i < nargs; ++i) out += (i ? ", " : "") + TypeNameAt(L, base + i);
  return out + ")";
}

// Runs one bound call: checks self for methods, picks an overload from the arguments, and returns
// the number of results Invoke pushed. Failures are thrown as C++ exceptions, which Entry turns
// into Lua errors.
int Dispatch(lua_State* L, FunctionRecord& rec) {
  std::shared_ptr<const void> keepSelf;
  void* self = nullptr;
  int base = 1;
  if (rec.method) {
    self = CheckSelf(L, rec, &keepSelf);
    base = 2;
  }
  // Self is not counted: obj:Move(3, 4) has a top of 3 and a base of 2, which gives 2 arguments.
  const int nargs = std::max(0, lua_gettop(L) - base + 1);
  Overload* chosen = nullptr;
  // A lone overload can say which argument is wrong; with several, the error can only list the
  // accepted forms.
  if (rec.overloads.size() == 1) {
    chosen = rec.overloads.front().get();
    if (!chosen->Match(L, base, nargs)) throw BindingError(chosen->Mismatch(L, base, nargs, rec.name));
  } else {
    int best = 0;
    for (auto& o : rec.overloads) {
      const int score = o->Match(L, base, nargs);
      // Zero means no fit, so it can never beat the starting best of 0. The strict comparison
      // gives a tie to the overload registered first.
      if (score > best) {
        best = score;
        chosen = o.get();
      }
    }
    if (!chosen) {
      std::string forms;
      for (auto& o : rec.overloads) forms += (forms.empty() ? "" : ", ") + o->Describe(L);
      throw BindingError("no form of '" + rec.name + "' takes " + ArgumentTypes(L, base, nargs) + "; it takes " +
                         forms);
    }
  }
  return chosen->Invoke(L, self, base, nargs, rec.name);
}

// ---- metamethods (plain C API only) ------------------------------------------

int BoxGc(lua_State* L) {
  auto* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (box) {
    // Lua frees the userdata's memory itself, so only the destructor runs here, releasing what the
    // box holds.
    box->~Box();
    new (box) Box();  // a resurrected userdata reads as collected
  }
  return 0;
}

int BoxToString(lua_State* L) {
  bool ok = true;
  try {
    Box* box = ToBox(L, 1);
    // The text goes into the thread's buffer rather than a local string, since the push below can
    // raise a Lua memory error and would then skip the local's destructor.
    PendingError() = box ? DescribeBox(*box) : std::string("?");
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    lua_pushliteral(L, "?");
    return 1;
  }
  const std::string& text = PendingError();
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

const char* KeyText(lua_State* L, int idx) {
  // Keys that are not strings are shown by their type, so obj[5] = 1 reports the property as
  // 'number'.
  return lua_type(L, idx) == LUA_TSTRING ? lua_tostring(L, idx) : luaL_typename(L, idx);
}

// obj.key: a property getter, else a method. On an engine object a name
// its class does not have is an error, so that a misspelt one does not
// read as nil; plain records read it as nil.
// Upvalues: getters, methods, class name (nil for plain records).
int InstanceIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  if (!lua_isnil(L, -1) || lua_isnil(L, lua_upvalueindex(3))) return 1;
  return luaL_error(L, "%s has no property '%s'", lua_tostring(L, lua_upvalueindex(3)), KeyText(L, 2));
}

// obj.key = value. Upvalues: setters, getters, class name.
int InstanceNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 3);
    lua_call(L, 2, 0);
    return 0;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  // The getters are looked up only to choose the message: a getter without a setter means
  // read-only, neither means the property is unknown.
  const bool readOnly = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (readOnly)
    return luaL_error(L, "property '%s' of %s is read-only", KeyText(L, 2), lua_tostring(L, lua_upvalueindex(3)));
  return luaL_error(L, "%s has no property '%s'", lua_tostring(L, lua_upvalueindex(3)), KeyText(L, 2));
}

// Class.key: a constant, a static property, else the base class's entry.
// Upvalues: constants, static getters, base class table (or nil).
int StaticIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  // Reached only for keys missing from the class table itself; static functions are stored there
  // and need no metamethod. These two lookups are raw because inheritance runs through the base
  // class table below.
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  if (!lua_isnil(L, -1)) {
    lua_call(L, 0, 1);
    return 1;
  }
  lua_pop(L, 1);
  if (lua_istable(L, lua_upvalueindex(3))) {
    lua_pushvalue(L, 2);
    // A normal get, so the base's own entries, constants and static getters are all tried, and
    // then its base in turn.
    lua_gettable(L, lua_upvalueindex(3));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

// Class.key = value. Constants and getter-only properties refuse; other new
// keys are plain fields of the table. Upvalues: constants, static getters,
// static setters, class name.
int StaticNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(3));
  if (!lua_isnil(L, -1)) {
    lua_pushvalue(L, 3);
    lua_call(L, 1, 0);
    return 0;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  const bool constant = !lua_isnil(L, -1);
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  const bool getterOnly = !lua_isnil(L, -1);
  lua_pop(L, 1);
  if (constant || getterOnly)
    return luaL_error(L, "%s.%s is read-only", lua_tostring(L, lua_upvalueindex(4)), KeyText(L, 2));
  lua_settop(L, 3);
  // A raw set, since a normal one would call this metamethod again. Once stored, the key is found
  // in the table directly, and later reads and writes skip the metatable.
  lua_rawset(L, 1);
  return 0;
}

int NewRef(lua_State* L) { return luaL_ref(L, LUA_REGISTRYINDEX); }

void NewTableRef(lua_State* L, int& slot) {
  lua_newtable(L);
  slot = NewRef(L);
}

int SlotTable(const ClassInfo& cls, Slot slot) {
  switch (slot) {
    case Slot::Method: return cls.methods;
    case Slot::Getter: return cls.getters;
    case Slot::Setter: return cls.setters;
    // Static functions go straight into the global class table, while the other slots use side
    // tables that the metamethods consult.
    case Slot::Static: return cls.classTable;
    case Slot::StaticGetter: return cls.staticGetters;
    case Slot::StaticSetter: return cls.staticSetters;
  }
  return LUA_NOREF;
}

Core& RequireCore(lua_State* L) {
  Core* core = CoreOf(L);
  if (!core || !core->alive()) throw std::logic_error("Lua bindings need an open lua::State");
  return *core;
}

}  // namespace

Core::Core() = default;
Core::~Core() = default;

void CloseCore(Core& core) {
  if (!core.L) return;
  // Closing while callDepth is above zero would free the Lua state under the calls still using it,
  // so the wish is only recorded.
  if (core.callDepth > 0) {
    core.closeRequested = true;
    return;
  }
  // Finalizers run by lua_close may release other owners of the core; this reference keeps it
  // valid to the end of the function.
  auto keep = core.shared_from_this();
  core.closing = true;  // references released by finalizers stay quiet
  // The state closes before the records are freed, because its closures hold plain pointers to
  // them and a finalizer may still call a bound function.
  lua_close(core.L);
  core.L = nullptr;
  core.closing = false;
  core.closeRequested = false;
  core.running = nullptr;
  core.liveReferences = 0;
  core.classesByType.clear();
  core.classesByName.clear();
  // Bound callables may hold references; they are inert by now.
  auto functions = std::move(core.functions);
  // Both lists are moved out first, so the core is already empty when destructors of bound
  // callables run. Functions go before classes because each record points to its ClassInfo.
  auto classes = std::move(core.classes);
  functions.clear();
  classes.clear();
}

int Entry(lua_State* L) {
  auto* rec = static_cast<FunctionRecord*>(lua_touserdata(L, lua_upvalueindex(1)));
  Core* core = rec->core;
  // L may be a coroutine, and bound calls can nest, so the previous thread is saved and put back
  // before anything is raised.
  lua_State* previous = core->running;
  core->running = L;
  // Minus one marks a failed call; 0 cannot, as a function returning void pushes no results.
  int results = -1;
  bool where = true;
  bool luaError = false;
  // Only an overflow met during this call is raised here; one on its way
  // out of an earlier nested call belongs to the enclosing bound function.
  bool& overflow = OverflowPending();
  const bool overflowBefore = std::exchange(overflow, false);
#ifndef NDEBUG
  // Arguments stay on the stack below the results: with a top of 3 and one result, the top must be
  // 4 afterwards.
  const int top = lua_gettop(L);
#endif
  try {
    results = Dispatch(L, *rec);
#ifndef NDEBUG
    assert(lua_gettop(L) == top + results && "a binding pushed other than its results");
#endif
  } catch (const BindingError& e) {
    // `where` stays true here, so errors about arguments or self name the script line that made
    // the call.
    PendingError() = e.what();
  } catch (const ConversionError& e) {
    PendingError() = e.what();
  } catch (const std::exception& e) {
    PendingError() = e.what();  // raised to the caller exactly as the native code put it
    where = false;
  } catch (...) {
    // LuaJIT's own errors unwind as foreign exceptions, which have no
    // std::exception_ptr; their error value is on top of the stack.
    if (std::current_exception()) PendingError() = "native error in '" + rec->name + "'";
    else luaError = true;
  }
  // Reads this call's flag and puts the outer one back in a single step. It must happen before any
  // raise, since nothing after lua_error runs. An overflow is raised even if Dispatch returned
  // results.
  const bool overflowed = std::exchange(overflow, overflowBefore);
  core->running = previous;
  if (overflowed) {
    PendingError() = kCStackOverflow;
    return RaisePending(L, true);
  }
  if (results >= 0) return results;
  if (luaError) return lua_error(L);  // the same value, raised on to the caller
  return RaisePending(L, where);
}

// Positions start at 1 and leave out self, so the first argument after the colon of a method call
// is #1.
std::string ArgumentMessage(int position, const std::string& name, const std::string& detail) {
  return "bad argument #" + std::to_string(position) + " to '" + name + "' (" + detail + ")";
}

std::string TooManyArgumentsMessage(const std::string& name, int maxArgs, int nargs) {
  return "too many arguments to '" + name + "' (expected at most " + std::to_string(maxArgs) + ", got " +
         std::to_string(nargs) + ")";
}

lua_State* BuilderState(State& state) {
  if (!state.isOpen()) throw std::logic_error("Lua bindings need an open lua::State");
  return state.core().thread();
}

ClassInfo* OpenClass(lua_State* L, std::type_index type, std::string_view name, bool engineObject, bool isStatic,
                     void* (*fromObject)(engine::Object*)) {
  Core& core = RequireCore(L);
  const std::string key(name);
  if (!isStatic) {
    if (ClassInfo* existing = core.FindClass(type)) {
      if (existing->name != key)
        throw std::logic_error("Lua class '" + key + "' is already registered as '" + existing->name + "'");
      return existing;
    }
  }
  if (auto it = core.classesByName.find(key); it != core.classesByName.end()) {
    if (isStatic && it->second->isStatic) return it->second;
    throw std::logic_error("the Lua class name '" + key + "' is already taken");
  }

  StackGuard guard(L);
  auto info = std::make_unique<ClassInfo>(type);
  ClassInfo* cls = info.get();
  cls->name = key;
  cls->engineObject = engineObject;
  cls->isStatic = isStatic;
  cls->fromObject = fromObject;
  for (int* slot :
       {&cls->methods, &cls->getters, &cls->setters, &cls->constants, &cls->staticGetters, &cls->staticSetters})
    NewTableRef(L, *slot);

  // The global class table and its metatable.
  lua_newtable(L);
  lua_createtable(L, 0, 2);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->constants);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->staticGetters);
  lua_pushnil(L);  // base class table, set by SetBase
  lua_pushcclosure(L, StaticIndex, 3);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->constants);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->staticGetters);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->staticSetters);
  lua_pushlstring(L, key.data(), key.size());
  lua_pushcclosure(L, StaticNewIndex, 4);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pushlstring(L, key.data(), key.size());
  lua_pushvalue(L, -2);
  lua_rawset(L, LUA_GLOBALSINDEX);
  cls->classTable = NewRef(L);

  if (!isStatic) {
    // The metatable of the class's userdata.
    lua_createtable(L, 0, 6);
    lua_pushlightuserdata(L, BoxMarker());
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->getters);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->methods);
    if (engineObject) lua_pushlstring(L, key.data(), key.size());
    else lua_pushnil(L);
    lua_pushcclosure(L, InstanceIndex, 3);
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->setters);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->getters);
    lua_pushlstring(L, key.data(), key.size());
    lua_pushcclosure(L, InstanceNewIndex, 3);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, BoxGc);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, BoxToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushlstring(L, key.data(), key.size());
    lua_setfield(L, -2, "__name");
    cls->metatable = NewRef(L);
    core.classesByType[type] = cls;
  }
  core.classesByName[key] = cls;
  core.classes.push_back(std::move(info));
  return cls;
}

void SetBase(lua_State* L, ClassInfo* cls, ClassInfo* base, void* (*toBase)(void*)) {
  if (cls->base == base) return;
  if (cls->base) throw std::logic_error("Lua class '" + cls->name + "' already has a base");
  if (base->IsOrDerivesFrom(cls)) throw std::logic_error("Lua class '" + cls->name + "' cannot derive from itself");
  if (base->engineObject != cls->engineObject)
    throw std::logic_error("Lua class '" + cls->name + "' and its base must both be engine objects or records");
  StackGuard guard(L);
  cls->base = base;
  cls->toBase = toBase;
  // Lookups fall through to the base's tables.
  const std::pair<int, int> chained[] = {
      {cls->methods, base->methods}, {cls->getters, base->getters}, {cls->setters, base->setters}};
  for (auto [child, parent] : chained) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, child);
    lua_createtable(L, 0, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, parent);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
  }
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
  lua_getmetatable(L, -1);
  lua_getfield(L, -1, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, base->classTable);
  lua_setupvalue(L, -2, 3);
  lua_pop(L, 3);
}

void AddOverload(lua_State* L, ClassInfo* cls, Slot slot, std::string_view name, std::unique_ptr<Overload> o) {
  Core& core = RequireCore(L);
  if (cls->isStatic && (slot == Slot::Method || slot == Slot::Getter || slot == Slot::Setter))
    throw std::logic_error("the static Lua class '" + cls->name + "' has no instances");
  // The slot's digit keeps a getter and a setter of one name apart: "count" becomes "1count" for
  // Slot::Getter and "2count" for Slot::Setter.
  const std::string key = std::to_string(static_cast<int>(slot)) + std::string(name);
  if (auto it = cls->records.find(key); it != cls->records.end()) {
    // The Lua closure already points to this record, so a further overload needs no work on the
    // Lua side.
    it->second->overloads.push_back(std::move(o));
    return;
  }
  auto rec = std::make_unique<FunctionRecord>();
  rec->core = &core;
  rec->cls = cls;
  rec->name = cls->name + "." + std::string(name);
  rec->method = slot == Slot::Method || slot == Slot::Getter || slot == Slot::Setter;
  rec->overloads.push_back(std::move(o));
  // The address stays valid as the list grows, because the list owns records through unique_ptr.
  // Lua stores it as light userdata, which it does not collect.
  FunctionRecord* raw = rec.get();
  core.functions.push_back(std::move(rec));
  cls->records[key] = raw;

  StackGuard guard(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, SlotTable(*cls, slot));
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, raw);
  lua_pushcclosure(L, Entry, 1);
  // Raw, because a static function goes into the class table, whose __newindex would otherwise
  // treat this as a script's assignment.
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Constants are kept out of the class table on purpose: a key present there could be overwritten
// without calling StaticNewIndex, which is what refuses the write.
void SetConstantFromTop(lua_State* L, ClassInfo* cls, std::string_view name) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->constants);
  lua_pushlstring(L, name.data(), name.size());
  // The stack is now value, constants, name, value. The raw set takes the last two, and the pop of
  // 2 removes the table and the original value.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void SetEnum(lua_State* L, ClassInfo* cls, std::string_view name,
             const std::vector<std::pair<std::string, lua_Number>>& entries) {
  StackGuard guard(L);
  // Unlike a constant, the enum table is stored in the class table itself, so reading Class.Name
  // does not go through StaticIndex.
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->classTable);
  lua_pushlstring(L, name.data(), name.size());
  lua_createtable(L, 0, static_cast<int>(entries.size()));
  for (auto& [k, v] : entries) {
    lua_pushnumber(L, v);
    lua_setfield(L, -2, k.c_str());
  }
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace lua::detail

namespace lua {

StaticClass::StaticClass(State& state, std::string_view name) : StaticClass(detail::BuilderState(state), name) {}

// With isStatic set, OpenClass ignores the type for lookup and builds no userdata metatable, so no
// fromObject conversion is needed.
StaticClass::StaticClass(lua_State* L, std::string_view name)
    : TableBuilder(L, detail::OpenClass(L, typeid(void), name, false, true, nullptr)) {}

void RegisterEnum(State& state, std::string_view name,
                  std::initializer_list<std::pair<const char*, lua_Integer>> entries) {
  lua_State* L = detail::BuilderState(state);
  detail::TopRestorer restore(L);
  lua_pushlstring(L, name.data(), name.size());
  lua_createtable(L, 0, static_cast<int>(entries.size()));
  for (auto& [k, v] : entries) {
    lua_pushnumber(L, static_cast<lua_Number>(v));
    lua_setfield(L, -2, k);
  }
  // Creates a plain global table with no ClassInfo behind it; registering the name again replaces
  // the whole table instead of adding entries.
  lua_rawset(L, LUA_GLOBALSINDEX);
}

}  // namespace lua
