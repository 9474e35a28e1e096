/*
 * Moves values between the Lua stack and native code. Value::FromStack copies booleans, numbers
 * and strings out and takes a registry slot for other non-nil values; Push goes the other way.
 * Function and Table push the value of their slot, work on it through the stack API and leave the
 * stack height as it was. Slots are counted in the shared Core's liveReferences, and valid() is
 * tested before one is used, so a handle may outlive its state.
 */
#include "lua/value.h"

#include <cmath>

#include "lua/stack.h"

namespace lua {

// ---- Reference ------------------------------------------------------------

Reference::Reference(Reference&& other) noexcept
    : core_(std::move(other.core_)), ref_(std::exchange(other.ref_, LUA_NOREF)) {}

Reference& Reference::operator=(Reference&& other) noexcept {
  // Without the self check, an object assigned to itself would release its own slot in Dispose.
  if (this != &other) {
    Dispose();
    core_ = std::move(other.core_);
    ref_ = std::exchange(other.ref_, LUA_NOREF);
  }
  return *this;
}

Reference Reference::FromStack(lua_State* L, int idx) {
  Reference r;
  detail::Core* core = detail::CoreOf(L);
  if (!core || !core->alive() || lua_isnoneornil(L, idx)) return r;
  // luaL_ref pops the value it stores, so a copy is pushed first and the caller's stack ends up
  // unchanged.
  lua_pushvalue(L, idx);
  r.ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  r.core_ = core->shared_from_this();
  ++core->liveReferences;
  return r;
}

bool Reference::valid() const { return core_ && core_->alive() && ref_ != LUA_NOREF && ref_ != LUA_REFNIL; }

void Reference::Dispose() {
  // The slot is given back only while the state is open; after that just the Core pointer is
  // dropped. Clearing both fields makes a second call do nothing.
  if (valid()) {
    luaL_unref(core_->thread(), LUA_REGISTRYINDEX, ref_);
    --core_->liveReferences;
  }
  core_.reset();
  ref_ = LUA_NOREF;
}

void Reference::Push(lua_State* L) const {
  if (valid()) lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
  else lua_pushnil(L);
}

lua_State* Reference::thread() const { return valid() ? core_->thread() : nullptr; }

int Reference::luaType() const {
  if (!valid()) return LUA_TNIL;
  lua_State* L = core_->thread();
  Push(L);
  const int t = lua_type(L, -1);
  lua_pop(L, 1);
  return t;
}

// Takes a second slot for the same Lua value, so copy and original can be disposed independently;
// a table's contents are shared, not duplicated.
Reference Reference::Clone() const {
  if (!valid()) return {};
  lua_State* L = core_->thread();
  Push(L);
  Reference r = FromStack(L, -1);
  lua_pop(L, 1);
  return r;
}

bool Reference::SameAs(const Reference& other) const {
  // Two invalid references count as the same. A valid and an invalid one do not, nor do references
  // from different states, whose values must not meet on one stack.
  if (!valid() || !other.valid() || core_ != other.core_) return !valid() && !other.valid();
  lua_State* L = core_->thread();
  Push(L);
  other.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

// ---- Function ---------------------------------------------------------------

Function Function::FromStack(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TFUNCTION) return {};
  return Function(Reference::FromStack(L, idx));
}

// An inert argument pushes nil, so each argument fills exactly one slot and the count given to
// CallAndCollect matches. An inert function, failed stack growth and an error all give the same
// empty vector.
std::vector<Value> Function::CallWith(const std::vector<Value>& args) const {
  if (!valid()) return {};
  detail::CallScope scope(*core_);
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  if (!lua_checkstack(L, static_cast<int>(args.size()) + LUA_MINSTACK)) return {};
  Push(L);
  for (auto& a : args) a.Push(L);
  restore.Release();
  auto results = detail::CallAndCollect(L, restore.top(), static_cast<int>(args.size()));
  return results ? std::move(*results) : std::vector<Value>{};
}

// ---- Table ------------------------------------------------------------------

Table Table::FromStack(lua_State* L, int idx) {
  if (lua_type(L, idx) != LUA_TTABLE) return {};
  return Table(Reference::FromStack(L, idx));
}

size_t Table::Length() const {
  if (!valid()) return 0;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  return lua_objlen(L, -1);
}

std::vector<std::pair<Value, Value>> Table::Pairs() const {
  std::vector<std::pair<Value, Value>> out;
  if (!valid()) return out;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  // An absolute index is needed because the keys and values pushed above the table shift its
  // negative index.
  const int t = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, t)) {
    out.emplace_back(Value::FromStack(L, -2), Value::FromStack(L, -1));
    // Pops the value only; lua_next needs the key left on top to find the next pair.
    lua_pop(L, 1);
  }
  return out;
}

OrderedStringMap Table::ToOrderedStringMap() const {
  OrderedStringMap out;
  if (!valid()) return out;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  const int t = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, t)) {
    // TextOf never converts in place, so the key stays valid for lua_next.
    out.emplace_back(detail::TextOf(L, -2), detail::TextOf(L, -1));
    lua_pop(L, 1);
  }
  return out;
}

std::vector<Value> Table::SequencePart() const {
  std::vector<Value> out;
  if (!valid()) return out;
  lua_State* L = core_->thread();
  detail::TopRestorer restore(L);
  Push(L);
  for (int i = 1;; ++i) {
    lua_rawgeti(L, -1, i);
    // Ends at the first hole: {1, 2, nil, 4} gives two elements. The guard clears the nil and the
    // table still on the stack.
    if (lua_isnil(L, -1)) break;
    out.push_back(Value::FromStack(L, -1));
    lua_pop(L, 1);
  }
  return out;
}

// ---- Value ------------------------------------------------------------------

Value Value::FromStack(lua_State* L, int idx) {
  Value v;
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL: break;
    case LUA_TBOOLEAN: v.v_ = lua_toboolean(L, idx) != 0; break;
    case LUA_TNUMBER: v.v_ = static_cast<double>(lua_tonumber(L, idx)); break;
    case LUA_TSTRING: {
      size_t len = 0;
      // The type is known to be string, so lua_tolstring converts nothing in place and a key stays
      // usable for the loop in Pairs. The explicit length keeps embedded zero bytes.
      const char* s = lua_tolstring(L, idx, &len);
      v.v_ = std::string(s, len);
      break;
    }
    case LUA_TTABLE: v.v_ = Table::FromStack(L, idx); break;
    case LUA_TFUNCTION: v.v_ = Function::FromStack(L, idx); break;
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      v.v_ = Reference::FromStack(L, idx);
      v.other_ = Type::Userdata;
      break;
    default:
      v.v_ = Reference::FromStack(L, idx);
      v.other_ = Type::Other;
      break;
  }
  return v;
}

void Value::Push(lua_State* L) const {
  // The case numbers here and in the other switches follow the order of the alternatives in v_, so
  // reordering the variant means changing them all.
  switch (v_.index()) {
    case 0: lua_pushnil(L); break;
    case 1: lua_pushboolean(L, std::get<bool>(v_) ? 1 : 0); break;
    case 2: lua_pushnumber(L, std::get<double>(v_)); break;
    case 3: {
      auto& s = std::get<std::string>(v_);
      lua_pushlstring(L, s.data(), s.size());
      break;
    }
    default: reference().Push(L); break;
  }
}

Value Value::Clone() const {
  Value v;
  switch (v_.index()) {
    case 0: break;
    case 1: v.v_ = std::get<bool>(v_); break;
    case 2: v.v_ = std::get<double>(v_); break;
    case 3: v.v_ = std::get<std::string>(v_); break;
    case 4: v.v_ = std::get<lua::Table>(v_).Clone(); break;
    case 5: v.v_ = std::get<lua::Function>(v_).Clone(); break;
    default: v.v_ = std::get<Reference>(v_).Clone(); break;
  }
  v.other_ = other_;
  return v;
}

Value::Type Value::type() const {
  switch (v_.index()) {
    case 0: return Type::Nil;
    case 1: return Type::Boolean;
    case 2: return Type::Number;
    case 3: return Type::String;
    case 4: return Type::Table;
    case 5: return Type::Function;
    default: return other_;
  }
}

bool Value::truthy() const {
  if (v_.index() == 0) return false;
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return true;
}

bool Value::boolean() const {
  auto* b = std::get_if<bool>(&v_);
  return b && *b;
}

double Value::number() const {
  auto* d = std::get_if<double>(&v_);
  return d ? *d : 0;
}

int64_t Value::integer() const {
  const double d = std::trunc(number());
  // The range is -2^63 inclusive to 2^63 exclusive, what an int64_t can hold. The negated test
  // also sends NaN to 0, since comparing it gives false. A number of -2.7 arrives here as -2 and
  // passes.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
  return static_cast<int64_t>(d);
}

const std::string& Value::string() const {
  static const std::string empty;
  auto* s = std::get_if<std::string>(&v_);
  return s ? *s : empty;
}

const lua::Table& Value::table() const {
  static const lua::Table empty;
  auto* t = std::get_if<lua::Table>(&v_);
  return t ? *t : empty;
}

const lua::Function& Value::function() const {
  static const lua::Function empty;
  auto* f = std::get_if<lua::Function>(&v_);
  return f ? *f : empty;
}

const Reference& Value::reference() const {
  static const Reference empty;
  switch (v_.index()) {
    case 4: return std::get<lua::Table>(v_);
    case 5: return std::get<lua::Function>(v_);
    case 6: return std::get<Reference>(v_);
    default: return empty;
  }
}

std::string Value::ToString() const {
  switch (v_.index()) {
    case 0: return "nil";
    case 1: return std::get<bool>(v_) ? "true" : "false";
    case 2: return detail::NumberText(std::get<double>(v_));
    case 3: return std::get<std::string>(v_);
    default: {
      const Reference& r = reference();
      // thread() is null once the state is closed, so a table then reads "nil" here although
      // type() still says Table.
      lua_State* L = r.thread();
      if (!L) return "nil";
      detail::TopRestorer restore(L);
      r.Push(L);
      return detail::TextOf(L, -1);
    }
  }
}

}  // namespace lua
