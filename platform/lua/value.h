#pragma once
// Values that come out of Lua, and references that keep Lua functions,
// tables and userdata alive from native code.
//
// A reference is a registry slot of the main state. It is move-only and
// released when it is destroyed or disposed; once its state is closed it
// becomes inert (calls do nothing, reads give nil).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lua/detail/core.h"

namespace lua {

class Value;
using OrderedStringMap = std::vector<std::pair<std::string, std::string>>;

class Reference {
 public:
  Reference() = default;
  ~Reference() { Dispose(); }
  Reference(Reference&& other) noexcept;
  Reference& operator=(Reference&& other) noexcept;
  Reference(const Reference&) = delete;
  Reference& operator=(const Reference&) = delete;

  // References the value at `idx` of `L` (any thread of a lua::State).
  // Nil gives an empty reference.
  static Reference FromStack(lua_State* L, int idx);

  // True while it refers to a value of an open state.
  bool valid() const;
  explicit operator bool() const { return valid(); }
  void Dispose();
  // Pushes the value (nil when invalid) onto `L`, a thread of the same state.
  void Push(lua_State* L) const;
  // The Lua type of the value (LUA_TNIL when invalid).
  int luaType() const;
  // The thread to work on: the one running a bound function, else the main
  // state (null once it is closed).
  lua_State* thread() const;
  Reference Clone() const;
  // Same Lua value (raw equality).
  bool SameAs(const Reference& other) const;

 protected:
  std::shared_ptr<detail::Core> core_;
  int ref_ = LUA_NOREF;
};

class Function : public Reference {
 public:
  Function() = default;
  explicit Function(Reference&& r) : Reference(std::move(r)) {}
  static Function FromStack(lua_State* L, int idx);

  // Calls the function through the protected door; errors are logged with a
  // traceback. Returns every result, or nothing on error or when inert.
  template <class... A>
  std::vector<Value> Call(A&&... args) const;
  // As Call, but tells an error (nullopt) from an empty result.
  template <class... A>
  std::optional<std::vector<Value>> TryCall(A&&... args) const;
  std::vector<Value> CallWith(const std::vector<Value>& args) const;

  Function Clone() const { return Function(Reference::Clone()); }
};

class Table : public Reference {
 public:
  Table() = default;
  explicit Table(Reference&& r) : Reference(std::move(r)) {}
  static Table FromStack(lua_State* L, int idx);

  // Raw access: no metamethods run, so data tables read predictably.
  template <class K>
  Value Get(const K& key) const;
  template <class K>
  bool Has(const K& key) const;
  // A nil or NaN key throws std::invalid_argument.
  template <class K, class V>
  void Set(const K& key, const V& value) const;

  // The raw length (the # operator without __len).
  size_t Length() const;
  // Every pair in Lua's `next` order.
  std::vector<std::pair<Value, Value>> Pairs() const;
  // Keys and values as text (see detail::TextOf), in `next` order.
  OrderedStringMap ToOrderedStringMap() const;
  // Elements 1, 2, ... up to the first nil.
  std::vector<Value> SequencePart() const;

  Table Clone() const { return Table(Reference::Clone()); }
};

class Value {
 public:
  enum class Type { Nil, Boolean, Number, String, Table, Function, Userdata, Other };

  Value() = default;
  Value(std::nullptr_t) {}  // NOLINT: nil
  Value(bool b) : v_(b) {}  // NOLINT
  template <class N>
  requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>) Value(N n) : v_(static_cast<double>(n)) {}  // NOLINT
  Value(std::string s) : v_(std::move(s)) {}                                                                // NOLINT
  Value(std::string_view s) : v_(std::string(s)) {}                                                         // NOLINT
  Value(const char* s) : v_(std::string(s ? s : "")) {}                                                     // NOLINT
  Value(Table t) : v_(std::move(t)) {}                                                                      // NOLINT
  Value(Function f) : v_(std::move(f)) {}                                                                   // NOLINT
  Value(Value&&) noexcept = default;
  Value& operator=(Value&&) noexcept = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  static Value FromStack(lua_State* L, int idx);
  void Push(lua_State* L) const;
  Value Clone() const;

  Type type() const;
  bool isNil() const { return type() == Type::Nil; }
  // Lua truthiness: everything but nil and false.
  bool truthy() const;

  bool boolean() const;               // false unless a true boolean
  double number() const;              // 0 unless a number
  int64_t integer() const;            // the number truncated toward zero (0 if out of range)
  const std::string& string() const;  // empty unless a string
  const lua::Table& table() const;    // an empty reference unless a table
  const lua::Function& function() const;
  const Reference& reference() const;  // tables, functions, userdata, ...

  // The text form of the value, as detail::TextOf gives it.
  std::string ToString() const;
  // The bound native object held by a userdata value, or null.
  template <class T>
  T* ToObject() const;

 private:
  std::variant<std::monostate, bool, double, std::string, lua::Table, lua::Function, Reference> v_;
  Type other_ = Type::Other;  // Userdata or Other, for the Reference alternative
};

}  // namespace lua
