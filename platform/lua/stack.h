/*
 * Converts between C++ types and the Lua stack, with one Stack<T> specialisation for each kind of
 * type. Arguments are scored with Match and read with Get; results leave through PushResult. Bound
 * classes travel as Box userdata, which MatchObject and ObjectFrom unpack and PushObject and
 * PushRecord make or reuse. The members of Function, Table and Value at the end use the same
 * conversions from the native side and leave the Lua stack at the height they found.
 */
#pragma once
// Conversions between native values and the Lua stack.
//
// Stack<T> knows, for one native type: Push (native -> Lua), Match (how well
// the Lua value at an index fits, for choosing an overload), Get (Lua ->
// native, throwing detail::ConversionError) and Name (for messages). Other
// folders may add specialisations for their own value types.
//
// Scores: an exact type scores 3, a conversion (derived class) 2, nil for a
// reference-like parameter or Lua's own coercions (number <-> string) 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "lua/value.h"

namespace lua {

// A parameter that only nil matches (to tell a nil overload apart); pushes nil.
struct Nil {};

// The last parameter of a bound function that takes the rest of the Lua
// arguments, however many (none too), as values; nils stay in place.
struct RestArgs {
  std::vector<Value> values;
};

// A file path from a script: a string without NUL bytes (the file system
// would read a shorter path than the script gave).
struct FilePath {
  std::string value;
};

namespace detail {

// kNoMatch has to stay 0: callers test a score as a bool, and several specialisations return a
// literal 0.
enum : int { kNoMatch = 0, kWeakMatch = 1, kConvertMatch = 2, kExactMatch = 3 };

// A class known to the scripts. Engine objects are found through their
// dynamic type; plain records through the static type they were pushed as.
struct ClassInfo {
  explicit ClassInfo(std::type_index t) : type(t) {}
  std::string name;
  std::type_index type;
  bool engineObject = false;
  bool isStatic = false;  // a global table of functions and constants only
  ClassInfo* base = nullptr;
  // Covers a single link. CastRecord chains these, and a null one ends the conversion at this
  // class.
  void* (*toBase)(void*) = nullptr;                // records: to the base's pointer
  void* (*fromObject)(engine::Object*) = nullptr;  // engine objects: dynamic_cast
  // Registry slots (internal, not counted as live references).
  int metatable = LUA_NOREF, methods = LUA_NOREF, getters = LUA_NOREF, setters = LUA_NOREF;
  int classTable = LUA_NOREF, constants = LUA_NOREF, staticGetters = LUA_NOREF, staticSetters = LUA_NOREF;
  // Plain pointers: dropping an entry or the whole map frees no FunctionRecord.
  std::unordered_map<std::string, FunctionRecord*> records;

  // The walk starts at the class itself, so a class counts as derived from itself; MatchObject
  // needs that to reach its exact score.
  bool IsOrDerivesFrom(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
      if (c == other) return true;
    return false;
  }
};

// What a userdata of a bound class holds: a weak reference for engine
// objects, a shared one for plain records.
struct Box {
  ClassInfo* cls = nullptr;  // null once collected
  // Does not keep the object alive: follow it only while the result of LockObject() is held.
  engine::Object* object = nullptr;
  std::weak_ptr<const engine::Object> weak;
  void* record = nullptr;  // as cls's type
  std::shared_ptr<void> strong;

  // An object can be gone in two ways: its last shared_ptr was released, or it is marked destroyed
  // while others still hold it. Both give null.
  std::shared_ptr<const engine::Object> LockObject() const {
    auto alive = weak.lock();
    return alive && !alive->IsDestroyed() ? alive : nullptr;
  }
};

// The box at `idx`, or null when the value is not one of our userdata.
Box* ToBox(lua_State* L, int idx);
// A record box's pointer converted up the declared chain to `target`, or null.
void* CastRecord(const Box& box, const ClassInfo* target);
// Pushes an engine object (nil when null or destroyed); the same object
// always gives the same userdata. Throws std::logic_error when no class is
// registered that could carry it.
void PushObject(lua_State* L, engine::Object* object, std::type_index staticType);
// Pushes a plain record kept alive by `strong`.
void PushRecord(lua_State* L, std::shared_ptr<void> strong, void* ptr, std::type_index type);
std::string ClassName(lua_State* L, std::type_index type, const char* fallback);
// "Name (Class)", "Class (destroyed)" or "Class: 0x..." for a record.
std::string DescribeBox(const Box& box);
[[noreturn]] void ThrowExpected(lua_State* L, int idx, std::string_view expected);
[[noreturn]] void ThrowDestroyed(const Box& box);

template <class T>
inline constexpr bool kIsEngineObject = std::is_base_of_v<engine::Object, std::remove_cv_t<T>>;

template <class T>
const char* StaticTypeName() {
  // The typeid name depends on the compiler and may be unreadable, so a class's own kTypeName goes
  // first.
  if constexpr (requires { T::kTypeName; }) return T::kTypeName;
  else return typeid(T).name();
}

// A bound object argument: keeps an engine object alive during the call.
template <class T>
struct ObjectArg {
  T* ptr = nullptr;
  std::shared_ptr<const void> keep;
  ObjectArg() = default;
  // Leaves `keep` empty, so a default object's lifetime is the business of whoever gave the
  // default.
  ObjectArg(T* p) : ptr(p) {}           // NOLINT: defaults given as plain pointers
  operator T*() const { return ptr; }   // NOLINT
  // Dereferences without a test. Stack<T>::Get throws before it would return a null pointer, so a
  // reference read from Lua has a target.
  operator T&() const { return *ptr; }  // NOLINT
};

// Resolves the box at `idx` to a T*. Null for nil, a destroyed object or
// an unrelated value. `dead` tells a destroyed object apart.
template <class T>
T* ObjectFrom(lua_State* L, int idx, std::shared_ptr<const void>* keep, bool* dead = nullptr) {
  using U = std::remove_cv_t<T>;
  Box* box = ToBox(L, idx);
  if (!box || !box->cls) return nullptr;
  if constexpr (kIsEngineObject<U>) {
    auto alive = box->LockObject();
    if (!alive) {
      if (dead) *dead = true;
      return nullptr;
    }
    // Asks the object and not box->cls: an object whose own type is not registered sits in a box
    // of one of its bases, yet still converts to its real type.
    U* p = dynamic_cast<U*>(box->object);
    if (p && keep) *keep = alive;
    return p;
  } else {
    if (box->object) return nullptr;
    Core* core = CoreOf(L);
    // An unregistered T has no ClassInfo, hence no chain to convert along, and the result is null.
    const ClassInfo* target = core ? core->FindClass(typeid(U)) : nullptr;
    void* p = target ? CastRecord(*box, target) : nullptr;
    if (p && keep) *keep = box->strong;
    return static_cast<U*>(p);
  }
}

// Scores a bound class. allowNil is true for pointers, shared_ptr and Ref, which can express null,
// and false for parameters taken by value or reference. For a Component& parameter a box of class
// Component scores 3, one of a derived class 2 and nil 0.
template <class T>
int MatchObject(lua_State* L, int idx, bool allowNil) {
  using U = std::remove_cv_t<T>;
  const int t = lua_type(L, idx);
  if (t == LUA_TNIL || t == LUA_TNONE) return allowNil ? kWeakMatch : kNoMatch;
  Box* box = ToBox(L, idx);
  if (!box || !box->cls) return kNoMatch;
  if constexpr (kIsEngineObject<U>) {
    auto alive = box->LockObject();
    if (!alive) return kWeakMatch;  // reads as null; a reference parameter reports it
    if (!dynamic_cast<U*>(box->object)) return kNoMatch;
    // Exactness goes by the class of the box, so an object of an unregistered type that is boxed
    // as its base scores exact for that base.
    return box->cls->type == typeid(U) ? kExactMatch : kConvertMatch;
  } else {
    if (box->object) return kNoMatch;
    Core* core = CoreOf(L);
    const ClassInfo* target = core ? core->FindClass(typeid(U)) : nullptr;
    if (!target || !box->cls->IsOrDerivesFrom(target)) return kNoMatch;
    return box->cls == target ? kExactMatch : kConvertMatch;
  }
}

template <class T>
void PushPointer(lua_State* L, T* p) {
  using U = std::remove_cv_t<T>;
  if (!p) {
    lua_pushnil(L);
    return;
  }
  if constexpr (kIsEngineObject<U>) {
    // Box::object is not const, so const is cast away. The static type matters only as a
    // tie-breaker in ClassForObject.
    PushObject(L, const_cast<engine::Object*>(static_cast<const engine::Object*>(p)), typeid(U));
  } else {
    // False whenever this branch is compiled, but dependent on T, so the message appears only for
    // a T that reaches it.
    static_assert(kIsEngineObject<U>, "plain records reach Lua by std::shared_ptr or by value, never by raw pointer");
  }
}

}  // namespace detail

// Bound classes by reference (engine objects) or by value (records, copied).
template <class T, class Enable = void>
struct Stack {
  static_assert(std::is_class_v<T>, "no Lua conversion for this type");
  using Held = detail::ObjectArg<T>;
  static void Push(lua_State* L, const T& v) {
    if constexpr (detail::kIsEngineObject<T>) {
      detail::PushPointer(L, &v);
    } else {
      static_assert(std::is_copy_constructible_v<T>, "records pushed by value must be copyable");
      // The script gets a copy of its own: what it changes there does not reach v.
      auto copy = std::make_shared<T>(v);
      // Read before the move, because the order in which the call's arguments are evaluated is not
      // fixed and `copy` could already be empty.
      T* raw = copy.get();
      detail::PushRecord(L, std::move(copy), raw, typeid(T));
    }
  }
  static int Match(lua_State* L, int idx) { return detail::MatchObject<T>(L, idx, false); }
  static Held Get(lua_State* L, int idx) {
    Held h;
    bool dead = false;
    h.ptr = detail::ObjectFrom<T>(L, idx, &h.keep, &dead);
    if (!h.ptr) {
      // ToBox cannot give null here, since `dead` is set only after a box was found.
      if (dead) detail::ThrowDestroyed(*detail::ToBox(L, idx));
      detail::ThrowExpected(L, idx, Name(L));
    }
    return h;
  }
  static std::string Name(lua_State* L) { return detail::ClassName(L, typeid(T), detail::StaticTypeName<T>()); }
};

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using Held = detail::ObjectArg<T>;
  static void Push(lua_State* L, T* p) { detail::PushPointer(L, p); }
  static int Match(lua_State* L, int idx) { return detail::MatchObject<T>(L, idx, true); }
  static Held Get(lua_State* L, int idx) {
    Held h;
    if (lua_isnil(L, idx)) return h;
    bool dead = false;
    h.ptr = detail::ObjectFrom<T>(L, idx, &h.keep, &dead);
    // A destroyed object reads as null, just like nil, and the callee has to test for it. A value
    // of the wrong kind throws.
    if (!h.ptr && !dead) detail::ThrowExpected(L, idx, Name(L));
    return h;
  }
  static std::string Name(lua_State* L) {
    return detail::ClassName(L, typeid(std::remove_cv_t<T>), detail::StaticTypeName<std::remove_cv_t<T>>());
  }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  using Held = std::shared_ptr<T>;
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    using U = std::remove_cv_t<T>;
    if (!p) {
      lua_pushnil(L);
    } else if constexpr (detail::kIsEngineObject<U>) {
      // The box takes no share in the ownership: an engine object is held weakly even when it
      // comes as a shared_ptr.
      detail::PushPointer(L, p.get());
    } else {
      U* raw = const_cast<U*>(p.get());
      // A record does share ownership, so script and native code see the same instance, unlike the
      // copy Stack<T> makes.
      detail::PushRecord(L, std::const_pointer_cast<U>(p), raw, typeid(U));
    }
  }
  static int Match(lua_State* L, int idx) { return detail::MatchObject<T>(L, idx, true); }
  static Held Get(lua_State* L, int idx) {
    if (lua_isnil(L, idx)) return nullptr;
    std::shared_ptr<const void> keep;
    bool dead = false;
    T* p = detail::ObjectFrom<T>(L, idx, &keep, &dead);
    if (!p) {
      if (dead) return nullptr;
      detail::ThrowExpected(L, idx, Name(L));
    }
    // The aliasing constructor shares ownership with `keep` but points at p, which may be a base
    // part of what `keep` owns.
    return std::shared_ptr<T>(std::const_pointer_cast<void>(keep), p);
  }
  static std::string Name(lua_State* L) { return Stack<T*>::Name(L); }
};

template <class T>
struct Stack<engine::Ref<T>> {
  using Held = engine::Ref<T>;
  static void Push(lua_State* L, const engine::Ref<T>& r) { detail::PushPointer(L, r.Get()); }
  static int Match(lua_State* L, int idx) { return detail::MatchObject<T>(L, idx, true); }
  // Goes by way of Stack<T*>, so nil and a destroyed object both become a Ref made from null.
  static Held Get(lua_State* L, int idx) { return engine::Ref<T>(static_cast<T*>(Stack<T*>::Get(L, idx))); }
  static std::string Name(lua_State* L) { return Stack<T*>::Name(L); }
};

template <>
struct Stack<bool> {
  using Held = bool;
  static void Push(lua_State* L, bool b) { lua_pushboolean(L, b ? 1 : 0); }
  // Lua's truthiness does not apply: nil and numbers score 0 for a bool parameter.
  static int Match(lua_State* L, int idx) { return lua_type(L, idx) == LUA_TBOOLEAN ? detail::kExactMatch : 0; }
  static bool Get(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TBOOLEAN) detail::ThrowExpected(L, idx, "boolean");
    return lua_toboolean(L, idx) != 0;
  }
  static std::string Name(lua_State*) { return "boolean"; }
};

namespace detail {
inline int MatchNumber(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  if (t == LUA_TNUMBER) return kExactMatch;
  // "12" scores 1 and "abc" 0, so for "12" an overload that takes a string wins with 3.
  if (t == LUA_TSTRING && lua_isnumber(L, idx)) return kWeakMatch;  // Lua's own coercion
  return kNoMatch;
}
inline double GetNumber(lua_State* L, int idx) {
  if (!MatchNumber(L, idx)) ThrowExpected(L, idx, "number");
  return lua_tonumber(L, idx);
}
}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  using Held = T;
  // A Lua number is a double, so 64-bit values beyond 2^53 may be rounded here.
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static int Match(lua_State* L, int idx) { return detail::MatchNumber(L, idx); }
  static T Get(lua_State* L, int idx) {
    // Cuts toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    const double d = std::trunc(detail::GetNumber(L, idx));
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // An exclusive bound, one above the largest value: 256 for uint8_t. The largest int64_t has no
    // exact double and already rounds up to 2^63; adding 1 changes nothing there, and 2^63 is the
    // right bound.
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max()) + 1.0;
    // The negated form refuses NaN as well. The test has to come before the cast, which is
    // undefined for a double outside the range of T.
    if (!(d >= lo && d < hi))
      throw detail::ConversionError(
          "number out of range for an integer parameter (" + detail::NumberText(lua_tonumber(L, idx)) + " not in " +
          std::to_string(std::numeric_limits<T>::min()) + ".." + std::to_string(std::numeric_limits<T>::max()) + ")");
    return static_cast<T>(d);
  }
  static std::string Name(lua_State*) { return "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  using Held = T;
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static int Match(lua_State* L, int idx) { return detail::MatchNumber(L, idx); }
  static T Get(lua_State* L, int idx) { return static_cast<T>(detail::GetNumber(L, idx)); }
  static std::string Name(lua_State*) { return "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Held = T;
  using Base = Stack<std::underlying_type_t<T>>;
  static void Push(lua_State* L, T v) { Base::Push(L, static_cast<std::underlying_type_t<T>>(v)); }
  static int Match(lua_State* L, int idx) { return Base::Match(L, idx); }
  // Truncation and range check are those of the underlying type: for an enum over uint8_t, 256 is
  // refused.
  static T Get(lua_State* L, int idx) { return static_cast<T>(Base::Get(L, idx)); }
  static std::string Name(lua_State*) { return "number"; }
};

namespace detail {
inline int MatchString(lua_State* L, int idx) {
  const int t = lua_type(L, idx);
  if (t == LUA_TSTRING) return kExactMatch;
  if (t == LUA_TNUMBER) return kWeakMatch;  // Lua's own coercion
  return kNoMatch;
}
// Because a number in the slot is rewritten as a string, do not use this on the key of a running
// lua_next; the traversal would lose its place.
inline std::string_view GetStringView(lua_State* L, int idx) {
  if (!MatchString(L, idx)) ThrowExpected(L, idx, "string");
  size_t len = 0;
  const char* s = lua_tolstring(L, idx, &len);  // a number argument becomes a string in place
  return {s, len};
}
}  // namespace detail

template <>
struct Stack<std::string> {
  using Held = std::string;
  // Passes the length along, so text with NUL bytes inside arrives whole.
  static void Push(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }
  static int Match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
  static std::string Get(lua_State* L, int idx) { return std::string(detail::GetStringView(L, idx)); }
  static std::string Name(lua_State*) { return "string"; }
};

// Views point into the Lua string, valid while it stays on the stack.
template <>
struct Stack<std::string_view> {
  using Held = std::string_view;
  static void Push(lua_State* L, std::string_view s) { lua_pushlstring(L, s.data(), s.size()); }
  static int Match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
  static std::string_view Get(lua_State* L, int idx) { return detail::GetStringView(L, idx); }
  static std::string Name(lua_State*) { return "string"; }
};

template <>
struct Stack<const char*> {
  using Held = const char*;
  static void Push(lua_State* L, const char* s) {
    // Null goes out as nil, but nil does not come back as null: MatchString refuses it and Get
    // throws.
    if (s) lua_pushstring(L, s);
    else lua_pushnil(L);
  }
  static int Match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
  // Valid as long as the Lua string is, like the views above. The length is lost, so C functions
  // stop at an embedded NUL.
  static const char* Get(lua_State* L, int idx) { return detail::GetStringView(L, idx).data(); }
  static std::string Name(lua_State*) { return "string"; }
};

template <>
struct Stack<Nil> {
  using Held = Nil;
  static void Push(lua_State* L, Nil) { lua_pushnil(L); }
  // A missing argument counts as nil. The exact score lets this overload win over pointer
  // parameters, which give nil a 1.
  static int Match(lua_State* L, int idx) { return lua_isnoneornil(L, idx) ? detail::kExactMatch : 0; }
  static Nil Get(lua_State* L, int idx) {
    if (!lua_isnoneornil(L, idx)) detail::ThrowExpected(L, idx, "nil");
    return {};
  }
  static std::string Name(lua_State*) { return "nil"; }
};

template <>
struct Stack<RestArgs> {
  using Held = RestArgs;
  // Any value fits; the overload takes every argument from `idx` on.
  static int Match(lua_State*, int) { return detail::kConvertMatch; }
  static RestArgs Get(lua_State* L, int idx) {
    RestArgs rest;
    const int top = lua_gettop(L);
    // Makes a relative index absolute: -1 with three values on the stack becomes 3.
    if (idx < 0) idx = top + idx + 1;
    // With no rest arguments idx is top + 1: for top 2 and idx 3 this reserves 0 and the loop does
    // not run.
    rest.values.reserve(static_cast<size_t>(std::max(0, top - idx + 1)));
    for (int i = idx; i <= top; ++i) rest.values.push_back(Value::FromStack(L, i));
    return rest;
  }
  static std::string Name(lua_State*) { return "..."; }
};

template <>
struct Stack<FilePath> {
  using Held = FilePath;
  static int Match(lua_State* L, int idx) { return detail::MatchString(L, idx); }
  static FilePath Get(lua_State* L, int idx) {
    const std::string_view s = detail::GetStringView(L, idx);
    if (s.find('\0') != std::string_view::npos) throw detail::ConversionError("a path must not contain a NUL byte");
    return {std::string(s)};
  }
  static std::string Name(lua_State*) { return "string"; }
};

template <>
struct Stack<std::nullptr_t> {
  // Without Match and Get, nullptr can be pushed as a value but not serve as a parameter type.
  static void Push(lua_State* L, std::nullptr_t) { lua_pushnil(L); }
};

template <>
struct Stack<Table> {
  using Held = Table;
  static void Push(lua_State* L, const Table& t) { t.Push(L); }
  static int Match(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    // nil is let through weakly, so a native function can be handed no table; an argument missing
    // altogether scores 0.
    return t == LUA_TTABLE ? detail::kExactMatch : (t == LUA_TNIL ? detail::kWeakMatch : 0);
  }
  static Table Get(lua_State* L, int idx) {
    if (!Match(L, idx)) detail::ThrowExpected(L, idx, "table");
    return Table::FromStack(L, idx);
  }
  static std::string Name(lua_State*) { return "table"; }
};

template <>
struct Stack<Function> {
  using Held = Function;
  static void Push(lua_State* L, const Function& f) { f.Push(L); }
  static int Match(lua_State* L, int idx) {
    const int t = lua_type(L, idx);
    // Goes by the Lua type alone: a table made callable with __call scores 0. nil gets through, so
    // callers that need a function must test for it.
    return t == LUA_TFUNCTION ? detail::kExactMatch : (t == LUA_TNIL ? detail::kWeakMatch : 0);
  }
  static Function Get(lua_State* L, int idx) {
    if (!Match(L, idx)) detail::ThrowExpected(L, idx, "function");
    return Function::FromStack(L, idx);
  }
  static std::string Name(lua_State*) { return "function"; }
};

template <>
struct Stack<Value> {
  using Held = Value;
  static void Push(lua_State* L, const Value& v) { v.Push(L); }
  // Scores 2 for whatever is there, so an overload with the exact type wins, while this one wins
  // over a string-to-number coercion.
  static int Match(lua_State*, int) { return detail::kConvertMatch; }
  static Value Get(lua_State* L, int idx) { return Value::FromStack(L, idx); }
  static std::string Name(lua_State*) { return "any value"; }
};

namespace detail {
// Numeric field of a vector table; `required` fields must be numbers.
float VectorField(lua_State* L, int idx, const char* key, bool required, float fallback, const char* shape);
void PushVectorTable(lua_State* L, std::initializer_list<std::pair<const char*, float>> fields);
}  // namespace detail

template <>
struct Stack<engine::Vector2> {
  using Held = engine::Vector2;
  static void Push(lua_State* L, engine::Vector2 v) { detail::PushVectorTable(L, {{"x", v.x}, {"y", v.y}}); }
  // The keys are not looked at, so overloads that differ only in the kind of vector or colour tie;
  // a missing field is not noticed until Get.
  static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? detail::kExactMatch : 0; }
  static engine::Vector2 Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, Name(L));
    return {detail::VectorField(L, idx, "x", true, 0, "{x=,y=}"), detail::VectorField(L, idx, "y", true, 0, "{x=,y=}")};
  }
  static std::string Name(lua_State*) { return "{x=,y=} table"; }
};

template <>
struct Stack<engine::Vector3> {
  using Held = engine::Vector3;
  static void Push(lua_State* L, engine::Vector3 v) {
    detail::PushVectorTable(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
  }
  static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? detail::kExactMatch : 0; }
  static engine::Vector3 Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, Name(L));
    const char* shape = "{x=,y=,z=}";
    // z may be left out and then reads as 0, so {x=1,y=2} gives (1, 2, 0).
    return {detail::VectorField(L, idx, "x", true, 0, shape), detail::VectorField(L, idx, "y", true, 0, shape),
            detail::VectorField(L, idx, "z", false, 0, shape)};
  }
  static std::string Name(lua_State*) { return "{x=,y=,z=} table"; }
};

template <>
struct Stack<engine::Vector4> {
  using Held = engine::Vector4;
  static void Push(lua_State* L, engine::Vector4 v) {
    detail::PushVectorTable(L, {{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
  }
  static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? detail::kExactMatch : 0; }
  static engine::Vector4 Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, Name(L));
    const char* shape = "{x=,y=,z=,w=}";
    // Here the four fields are all required, unlike z of a Vector3.
    return {detail::VectorField(L, idx, "x", true, 0, shape), detail::VectorField(L, idx, "y", true, 0, shape),
            detail::VectorField(L, idx, "z", true, 0, shape), detail::VectorField(L, idx, "w", true, 0, shape)};
  }
  static std::string Name(lua_State*) { return "{x=,y=,z=,w=} table"; }
};

template <>
struct Stack<engine::Color> {
  using Held = engine::Color;
  static void Push(lua_State* L, engine::Color c) {
    detail::PushVectorTable(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
  }
  static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? detail::kExactMatch : 0; }
  static engine::Color Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, Name(L));
    const char* shape = "{r=,g=,b=,a=}";
    // Alpha may be left out and then reads as 1, so {r=1,g=0,b=0} gives opaque red.
    return {detail::VectorField(L, idx, "r", true, 0, shape), detail::VectorField(L, idx, "g", true, 0, shape),
            detail::VectorField(L, idx, "b", true, 0, shape), detail::VectorField(L, idx, "a", false, 1, shape)};
  }
  static std::string Name(lua_State*) { return "{r=,g=,b=,a=} table"; }
};

template <class T>
struct Stack<std::optional<T>> {
  using Held = std::optional<T>;
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) Stack<T>::Push(L, *v);
    else lua_pushnil(L);
  }
  static int Match(lua_State* L, int idx) {
    // nil scores 1 whatever T is, so an overload with a Nil parameter is preferred for it.
    return lua_isnoneornil(L, idx) ? detail::kWeakMatch : Stack<T>::Match(L, idx);
  }
  static Held Get(lua_State* L, int idx) {
    if (lua_isnoneornil(L, idx)) return std::nullopt;
    // Get may return a holder such as ObjectArg; the T(...) turns it into the value itself.
    return T(Stack<T>::Get(L, idx));
  }
  static std::string Name(lua_State* L) { return Stack<T>::Name(L) + " or nil"; }
};

// Sequences: Lua tables 1..n (up to the first nil).
template <class T>
struct Stack<std::vector<T>> {
  using Held = std::vector<T>;
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t i = 0; i < v.size(); ++i) {
      if constexpr (std::is_same_v<T, bool>) Stack<bool>::Push(L, v[i]);
      else Stack<T>::Push(L, v[i]);
      // Element 0 goes to Lua index 1. An element pushed as nil leaves a hole, and Get would stop
      // reading there.
      lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
  }
  static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? detail::kExactMatch : 0; }
  static Held Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, Name(L));
    // The elements are pushed on top, which would make a relative index point elsewhere.
    // LUA_REGISTRYINDEX and the pseudo-indices below it do not depend on the top and stay as they
    // are.
    if (idx < 0 && idx > LUA_REGISTRYINDEX) idx = lua_gettop(L) + idx + 1;
    Held out;
    for (int i = 1;; ++i) {
      // Lives for one pass, so the element is taken off again on the break and on a throw too.
      detail::TopRestorer restore(L);
      lua_rawgeti(L, idx, i);
      if (lua_isnil(L, -1)) break;
      // Checked ahead of Get so that the message can name the place: {1, 2, "x"} read as numbers
      // reports element 3.
      if (!Stack<T>::Match(L, -1))
        throw detail::ConversionError("element " + std::to_string(i) + ": " + Stack<T>::Name(L) + " expected, got " +
                                      detail::TypeNameAt(L, -1));
      out.push_back(T(Stack<T>::Get(L, -1)));
    }
    return out;
  }
  static std::string Name(lua_State* L) { return "table of " + Stack<T>::Name(L); }
};

// String-keyed maps become Lua tables; reading one takes every string or
// number key (numbers as text).
template <class V>
struct Stack<std::map<std::string, V>> {
  using Held = std::map<std::string, V>;
  static void Push(lua_State* L, const Held& m) {
    lua_createtable(L, 0, static_cast<int>(m.size()));
    for (auto& [k, v] : m) {
      lua_pushlstring(L, k.data(), k.size());
      Stack<V>::Push(L, v);
      lua_rawset(L, -3);
    }
  }
  static int Match(lua_State* L, int idx) { return lua_istable(L, idx) ? detail::kExactMatch : 0; }
  static Held Get(lua_State* L, int idx) {
    if (!lua_istable(L, idx)) detail::ThrowExpected(L, idx, Name(L));
    Held out;
    Table t = Table::FromStack(L, idx);
    for (auto& [k, v] : t.Pairs()) {
      // Entries with other kinds of key are skipped without an error.
      if (k.type() != Value::Type::String && k.type() != Value::Type::Number) continue;
      detail::TopRestorer restore(L);
      v.Push(L);
      if (!Stack<V>::Match(L, -1))
        throw detail::ConversionError("field '" + k.ToString() + "': " + Stack<V>::Name(L) + " expected, got " +
                                      detail::TypeNameAt(L, -1));
      // emplace keeps what is there: should the table hold both 1 and "1" as keys, the entry
      // Pairs() gives first stays.
      out.emplace(k.ToString(), V(Stack<V>::Get(L, -1)));
    }
    return out;
  }
  static std::string Name(lua_State* L) { return "table of " + Stack<V>::Name(L); }
};

namespace detail {

// decay strips references and const and turns a literal such as "abc" from an array into const
// char*, so the matching specialisation is found.
template <class V>
using StackOf = Stack<std::decay_t<V>>;

template <class V>
void PushValue(lua_State* L, V&& v) {
  StackOf<V>::Push(L, std::forward<V>(v));
}

// Pushes a bound function's result; tuples give several results.
template <class T>
inline constexpr bool kIsTuple = false;
template <class... T>
inline constexpr bool kIsTuple<std::tuple<T...>> = true;
// A pair counts as a tuple of two, so it gives two results and not one.
template <class A, class B>
inline constexpr bool kIsTuple<std::pair<A, B>> = true;

// Returns how many values it pushed, the number a C function reports to Lua. A tuple of a bool and
// a string gives 2 and an empty tuple 0, while a vector is one table and gives 1.
template <class R>
int PushResult(lua_State* L, R&& r) {
  using D = std::remove_cvref_t<R>;
  if constexpr (kIsTuple<D>) {
    return std::apply(
        [L](auto&&... parts) {
          (PushValue(L, std::forward<decltype(parts)>(parts)), ...);
          return static_cast<int>(sizeof...(parts));
        },
        std::forward<R>(r));
  } else {
    PushValue(L, std::forward<R>(r));
    return 1;
  }
}

// Runs the function and arguments pushed above `top` through the door and
// collects every result, leaving the stack at `top`. nullopt on error.
std::optional<std::vector<Value>> CallAndCollect(lua_State* L, int top, int nargs);

}  // namespace detail

// ---- template members of the reference types --------------------------

template <class... A>
std::optional<std::vector<Value>> Function::TryCall(A&&... args) const {
  // An invalid function and a failed call both answer nullopt; the caller cannot tell them apart.
  if (!valid()) return std::nullopt;
  // Opened before `restore`, so destruction in reverse order puts the stack back while the scope
  // is still open.
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  // LUA_MINSTACK on top of the argument count leaves room for the function itself and for the
  // temporaries used while a table is pushed.
  if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + LUA_MINSTACK)) return std::nullopt;
  Push(L);
  (detail::PushValue(L, std::forward<A>(args)), ...);
  // Up to here a conversion that throws has its pushes undone by `restore`. From here
  // CallAndCollect has the duty of returning to the same height.
  restore.Release();
  return detail::CallAndCollect(L, restore.top(), static_cast<int>(sizeof...(A)));
}

template <class... A>
std::vector<Value> Function::Call(A&&... args) const {
  // An error and a function that returns nothing look alike here, both an empty vector; use
  // TryCall where the difference matters.
  auto r = TryCall(std::forward<A>(args)...);
  return r ? std::move(*r) : std::vector<Value>{};
}

template <class K>
Value Table::Get(const K& key) const {
  if (!valid()) return {};
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  detail::PushValue(L, key);
  // A raw read: __index is not consulted, so no script code runs and an inherited field reads as
  // nil.
  lua_rawget(L, -2);
  return Value::FromStack(L, -1);
}

template <class K>
bool Table::Has(const K& key) const {
  if (!valid()) return false;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  detail::PushValue(L, key);
  lua_rawget(L, -2);
  // A key whose value is false counts as present.
  return !lua_isnil(L, -1);
}

template <class K, class V>
void Table::Set(const K& key, const V& value) const {
  if (!valid()) return;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  detail::PushValue(L, key);
  // lua_rawset would raise a Lua error for such a key, possibly outside a protected call. Get and
  // Has need no test, since reading with such a key just gives nil.
  if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1))))
    throw std::invalid_argument("a Lua table key must not be nil or NaN");
  // A nil value removes the entry. The set is raw, so __newindex does not run.
  detail::PushValue(L, value);
  lua_rawset(L, -3);
}

template <class T>
T* Value::ToObject() const {
  // Numbers, strings and other values not held as a Reference cannot be a bound object and give
  // null.
  const Reference* r = std::get_if<Reference>(&v_);
  if (!r || !r->valid()) return nullptr;
  lua_State* L = r->thread();
  detail::TopRestorer restore(L);
  r->Push(L);
  // No `keep` is passed, so the returned pointer holds nothing alive; for a record it is good only
  // as long as some other owner remains.
  return detail::ObjectFrom<T>(L, -1, nullptr);
}

}  // namespace lua
