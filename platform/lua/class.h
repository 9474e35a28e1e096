#pragma once
// The binding DSL: native classes and static tables made visible to Lua.
//
//   lua::Class<PanelManager>(state, "PanelManager")
//       .Base<engine::Behaviour>()
//       .Method("CreatePanel", &PanelManager::CreatePanel)
//       .Method("Close", [](PanelManager& m, std::string_view name) { m.Close(name); })
//       .Property("lastAction", &PanelManager::lastAction)          // a public field: read/write
//       .Property("count", &PanelManager::count)                    // a getter: read-only
//       .Function("Instance", &PanelManager::Instance)              // static: PanelManager.Instance()
//       .Enum("Layer", {{"View", 0}, {"Pop", 1}});
//
// Registering one name again adds an overload; the call picks the overload
// whose parameters fit the Lua arguments best (exact types over conversions
// over nil) and whose arity fits. Trailing parameters are optional when they
// are std::optional (the native code decides the default) or when the
// binding gives lua::Defaults for them (the native function then has none);
// either way the default is declared once.
//
// Engine objects reach Lua as userdata holding a weak reference: using a
// destroyed one raises "attempt to use a destroyed <Class>"; as an argument
// to a pointer parameter it reads as null. Plain records are held by
// std::shared_ptr. A native exception thrown by a bound function becomes a
// Lua error for the calling script, with what() as its message.
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/state.h"

namespace lua {

// Defaults of the trailing parameters of a bound function.
template <class... D>
struct Defaults {
  std::tuple<D...> values;
  Defaults() = default;
  explicit Defaults(D... d) requires(sizeof...(D) > 0) : values(std::move(d)...) {}
};
template <class... D>
Defaults(D...) -> Defaults<D...>;

namespace detail {

struct Overload {
  virtual ~Overload() = default;
  int minArgs = 0;
  int maxArgs = 0;
  // 0 when the arguments do not fit, else a score (higher fits better).
  virtual int Match(lua_State* L, int base, int nargs) const = 0;
  virtual int Invoke(lua_State* L, void* self, int base, int nargs, const std::string& name) = 0;
  // The parameter list, e.g. "(string, table or nil)".
  virtual std::string Describe(lua_State* L) const = 0;
  // Why the arguments do not fit (a lone overload's error message).
  virtual std::string Mismatch(lua_State* L, int base, int nargs, const std::string& name) const = 0;
};

struct FunctionRecord {
  Core* core = nullptr;
  ClassInfo* cls = nullptr;
  std::string name;     // "SceneObject.SetActive"
  bool method = false;  // called with self first
  std::vector<std::unique_ptr<Overload>> overloads;
};

// The lua_CFunction of every bound function (upvalue 1: its record).
int Entry(lua_State* L);

// ---- callable traits -------------------------------------------------

template <class F, class = void>
struct CallableTraits;

template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};

template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = C;
  static constexpr bool kMember = true;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...)> {};

// Lambdas and other function objects: the signature of operator().
template <class F>
struct CallableTraits<F, std::void_t<decltype(&F::operator())>> {
  using Op = CallableTraits<decltype(&F::operator())>;
  using Result = typename Op::Result;
  using Args = typename Op::Args;
  static constexpr bool kMember = false;
};

template <class T>
struct TupleTail;
template <class H, class... R>
struct TupleTail<std::tuple<H, R...>> {
  using Head = H;
  using Type = std::tuple<R...>;
};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool kIsRest = std::is_same_v<std::decay_t<T>, RestArgs>;

// How the native callable receives self.
enum class SelfMode { None, MemberPointer, FirstPointer, FirstReference };

template <class P, class H>
decltype(auto) Pass(H& held) {
  if constexpr (std::is_lvalue_reference_v<P>) return static_cast<P>(held);
  else return static_cast<P>(std::move(held));
}

std::string ArgumentMessage(int position, const std::string& name, const std::string& detail);
std::string TooManyArgumentsMessage(const std::string& name, int maxArgs, int nargs);

template <class F, class Self, SelfMode Mode, class R, class Params, class Defs>
struct OverloadImpl;

template <class F, class Self, SelfMode Mode, class R, class... P, class... D>
struct OverloadImpl<F, Self, Mode, R, std::tuple<P...>, std::tuple<D...>> final : Overload {
  static constexpr int N = static_cast<int>(sizeof...(P));
  static constexpr int K = static_cast<int>(sizeof...(D));
  static_assert(K <= N, "more defaults than parameters");

  template <size_t I>
  using Param = std::tuple_element_t<I, std::tuple<P...>>;
  template <size_t I>
  using S = Stack<std::decay_t<Param<I>>>;

  // A lua::RestArgs parameter, last, takes every argument from its place on.
  static constexpr int kRestCount = (0 + ... + (kIsRest<P> ? 1 : 0));
  static constexpr bool kHasRest = kRestCount > 0;
  static constexpr bool RestIsLast() {
    if constexpr (N == 0) return true;
    else return kRestCount == (kIsRest<Param<N - 1>> ? 1 : 0);
  }
  static_assert(RestIsLast(), "lua::RestArgs must be the last parameter");
  static_assert(!kHasRest || K == 0, "a function taking lua::RestArgs has no binding defaults");

  OverloadImpl(F f, std::tuple<D...> defs) : fn(std::move(f)), defaults(std::move(defs)) {
    maxArgs = kHasRest ? std::numeric_limits<int>::max() : N;
    minArgs = MinArgs(std::index_sequence_for<P...>{});
  }

  template <size_t... I>
  static constexpr int MinArgs(std::index_sequence<I...>) {
    constexpr bool omittable[] = {
        false, (static_cast<int>(I) + K >= N || kIsOptional<std::decay_t<Param<I>>> || kIsRest<Param<I>>)...};
    int m = N;
    while (m > 0 && omittable[m]) --m;
    return m;
  }

  // Trailing nils beyond the parameters do not count; a rest parameter
  // keeps them, as Lua's own varargs do.
  static int Trim(lua_State* L, int base, int nargs) {
    if constexpr (!kHasRest)
      while (nargs > N && lua_isnil(L, base + nargs - 1)) --nargs;
    return nargs;
  }

  int Match(lua_State* L, int base, int nargs) const override {
    nargs = Trim(L, base, nargs);
    if (nargs > maxArgs || nargs < minArgs) return 0;
    return MatchAll(L, base, nargs, std::index_sequence_for<P...>{});
  }

  // Parameters with a binding default also take nil, meaning "the default".
  template <size_t I>
  static constexpr bool kDefaulted = static_cast<int>(I) + K >= N;

  template <size_t I>
  static int MatchOne(lua_State* L, int idx) {
    if constexpr (kDefaulted<I>)
      if (lua_isnil(L, idx)) return kWeakMatch;
    return S<I>::Match(L, idx);
  }

  template <size_t... I>
  static int MatchAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int base, [[maybe_unused]] int nargs,
                      std::index_sequence<I...>) {
    int score = 1;
    const bool ok = ((static_cast<int>(I) >= nargs || Add(score, MatchOne<I>(L, base + static_cast<int>(I)))) && ...);
    return ok ? score : 0;
  }
  static bool Add(int& score, int s) {
    score += s;
    return s > 0;
  }

  int Invoke(lua_State* L, void* self, int base, int nargs, const std::string& name) override {
    return InvokeAll(L, self, base, Trim(L, base, nargs), name, std::index_sequence_for<P...>{});
  }

  template <size_t I>
  typename S<I>::Held Arg(lua_State* L, int base, int nargs, const std::string& name) {
    using Held = typename S<I>::Held;
    bool present = static_cast<int>(I) < nargs;
    if constexpr (kDefaulted<I>) present = present && !lua_isnil(L, base + static_cast<int>(I));
    if (present) {
      try {
        return S<I>::Get(L, base + static_cast<int>(I));
      } catch (const ConversionError& e) {
        throw BindingError(ArgumentMessage(static_cast<int>(I) + 1, name, e.what()));
      }
    }
    if constexpr (kDefaulted<I>) return Held(std::get<I + K - N>(defaults));
    else return Held{};  // std::optional: absent
  }

  template <size_t... I>
  int InvokeAll(lua_State* L, void* self, [[maybe_unused]] int base, [[maybe_unused]] int nargs,
                [[maybe_unused]] const std::string& name, std::index_sequence<I...>) {
    std::tuple<typename S<I>::Held...> held{Arg<I>(L, base, nargs, name)...};
    if constexpr (std::is_void_v<R>) {
      Call(self, held, std::index_sequence<I...>{});
      return 0;
    } else {
      return PushResult(L, Call(self, held, std::index_sequence<I...>{}));
    }
  }

  template <class Tuple, size_t... I>
  decltype(auto) Call(void* self, Tuple& held, std::index_sequence<I...>) {
    if constexpr (Mode == SelfMode::None) {
      (void)self;
      return std::invoke(fn, Pass<Param<I>>(std::get<I>(held))...);
    } else if constexpr (Mode == SelfMode::MemberPointer || Mode == SelfMode::FirstPointer) {
      return std::invoke(fn, static_cast<Self*>(self), Pass<Param<I>>(std::get<I>(held))...);
    } else {
      return std::invoke(fn, *static_cast<Self*>(self), Pass<Param<I>>(std::get<I>(held))...);
    }
  }

  std::string Describe(lua_State* L) const override { return DescribeAll(L, std::index_sequence_for<P...>{}); }
  template <size_t... I>
  std::string DescribeAll([[maybe_unused]] lua_State* L, std::index_sequence<I...>) const {
    std::string out = "(";
    ((out += std::string(I ? ", " : "") + S<I>::Name(L) +
             (static_cast<int>(I) >= minArgs && !kIsOptional<std::decay_t<Param<I>>> && !kIsRest<Param<I>> ? "?" : "")),
     ...);
    return out + ")";
  }

  std::string Mismatch(lua_State* L, int base, int nargs, const std::string& name) const override {
    nargs = Trim(L, base, nargs);
    if (nargs > maxArgs) return TooManyArgumentsMessage(name, maxArgs, nargs);
    std::string why;
    FindMismatch(L, base, nargs, name, why, std::index_sequence_for<P...>{});
    return why.empty() ? "bad arguments to '" + name + "'" : why;
  }
  template <size_t... I>
  void FindMismatch(lua_State* L, int base, int nargs, const std::string& name, std::string& why,
                    std::index_sequence<I...>) const {
    [[maybe_unused]] auto check = [&](auto index, std::string expected, int score) {
      const int i = static_cast<int>(decltype(index)::value);
      if (!why.empty()) return;
      if (i >= nargs) {
        if (i < minArgs) why = ArgumentMessage(i + 1, name, expected + " expected, got no value");
        return;
      }
      if (score == 0) why = ArgumentMessage(i + 1, name, expected + " expected, got " + TypeNameAt(L, base + i));
    };
    (check(std::integral_constant<size_t, I>{}, S<I>::Name(L),
           static_cast<int>(I) < nargs ? MatchOne<I>(L, base + static_cast<int>(I)) : 0),
     ...);
  }

  F fn;
  std::tuple<D...> defaults;
};

// Builds the overload for `fn`; `Self` is the bound class for methods and
// void for static functions.
template <class Self, class F, class... D>
std::unique_ptr<Overload> MakeOverload(F fn, Defaults<D...> defs) {
  using Traits = CallableTraits<F>;
  using R = typename Traits::Result;
  if constexpr (std::is_void_v<Self>) {
    static_assert(!Traits::kMember, "a static function cannot be a member function pointer");
    return std::make_unique<OverloadImpl<F, void, SelfMode::None, R, typename Traits::Args, std::tuple<D...>>>(
        std::move(fn), std::move(defs.values));
  } else if constexpr (Traits::kMember) {
    static_assert(std::is_base_of_v<typename Traits::Class, Self>, "the method belongs to another class");
    return std::make_unique<OverloadImpl<F, Self, SelfMode::MemberPointer, R, typename Traits::Args, std::tuple<D...>>>(
        std::move(fn), std::move(defs.values));
  } else {
    using Tail = TupleTail<typename Traits::Args>;
    using SelfParam = typename Tail::Head;
    constexpr SelfMode mode = std::is_pointer_v<SelfParam> ? SelfMode::FirstPointer : SelfMode::FirstReference;
    using SelfClass = std::remove_cvref_t<std::remove_pointer_t<SelfParam>>;
    static_assert(std::is_base_of_v<SelfClass, Self>, "a method's first parameter is the object it is called on");
    return std::make_unique<OverloadImpl<F, Self, mode, R, typename Tail::Type, std::tuple<D...>>>(
        std::move(fn), std::move(defs.values));
  }
}

enum class Slot { Method, Getter, Setter, Static, StaticGetter, StaticSetter };

// Creates or reopens the class (its tables, metatable and global).
ClassInfo* OpenClass(lua_State* L, std::type_index type, std::string_view name, bool engineObject, bool isStatic,
                     void* (*fromObject)(engine::Object*));
void SetBase(lua_State* L, ClassInfo* cls, ClassInfo* base, void* (*toBase)(void*));
// Adds an overload under `name` in `slot`, creating its record and closure.
void AddOverload(lua_State* L, ClassInfo* cls, Slot slot, std::string_view name, std::unique_ptr<Overload> o);
// Stores the value on top of the stack (popped) as a read-only constant.
void SetConstantFromTop(lua_State* L, ClassInfo* cls, std::string_view name);
void SetEnum(lua_State* L, ClassInfo* cls, std::string_view name,
             const std::vector<std::pair<std::string, lua_Number>>& entries);
lua_State* BuilderState(State& state);

template <class T>
void* FromObject(engine::Object* o) {
  return static_cast<void*>(dynamic_cast<T*>(o));
}

template <class G, class T>
decltype(auto) InvokeGetter(G& g, T& self) {
  if constexpr (std::is_invocable_v<G&, T&>) return std::invoke(g, self);
  else return std::invoke(g, &self);
}

// The static side shared by classes and static tables.
template <class Derived>
class TableBuilder {
 public:
  // A function called with '.': Class.Name(args).
  template <class F, class... D>
  Derived& Function(std::string_view name, F fn, Defaults<D...> defaults = {}) {
    AddOverload(L_, cls_, Slot::Static, name, MakeOverload<void>(std::move(fn), std::move(defaults)));
    return self();
  }

  // A class-level value: `getter` is a function of no arguments or a pointer
  // to a variable (then also writable).
  template <class G>
  Derived& StaticProperty(std::string_view name, G getter) {
    if constexpr (std::is_pointer_v<G> && std::is_object_v<std::remove_pointer_t<G>>) {
      using V = std::remove_pointer_t<G>;
      StaticProperty(
          name, [getter]() -> const V& { return *getter; },
          [getter](std::remove_const_t<V> v) { *getter = std::move(v); });
    } else {
      AddOverload(L_, cls_, Slot::StaticGetter, name, MakeOverload<void>(std::move(getter), Defaults<>{}));
    }
    return self();
  }
  template <class G, class S>
  Derived& StaticProperty(std::string_view name, G getter, S setter) {
    AddOverload(L_, cls_, Slot::StaticGetter, name, MakeOverload<void>(std::move(getter), Defaults<>{}));
    AddOverload(L_, cls_, Slot::StaticSetter, name, MakeOverload<void>(std::move(setter), Defaults<>{}));
    return self();
  }

  // A read-only value.
  template <class V>
  Derived& Constant(std::string_view name, const V& value) {
    PushValue(L_, value);
    SetConstantFromTop(L_, cls_, name);
    return self();
  }

  // A table of named integers: Class.Name.Entry.
  Derived& Enum(std::string_view name, std::initializer_list<std::pair<const char*, lua_Integer>> entries) {
    std::vector<std::pair<std::string, lua_Number>> list;
    for (auto& [k, v] : entries) list.emplace_back(k, static_cast<lua_Number>(v));
    SetEnum(L_, cls_, name, list);
    return self();
  }
  template <class E>
  requires std::is_enum_v<E> Derived& Enum(std::string_view name,
                                           std::initializer_list<std::pair<const char*, E>> entries) {
    std::vector<std::pair<std::string, lua_Number>> list;
    for (auto& [k, v] : entries)
      list.emplace_back(k, static_cast<lua_Number>(static_cast<std::underlying_type_t<E>>(v)));
    SetEnum(L_, cls_, name, list);
    return self();
  }

  ClassInfo* info() const { return cls_; }

 protected:
  TableBuilder(lua_State* L, ClassInfo* cls) : L_(L), cls_(cls) {}
  Derived& self() { return static_cast<Derived&>(*this); }
  lua_State* L_;
  ClassInfo* cls_;
};

}  // namespace detail

template <class T>
class Class : public detail::TableBuilder<Class<T>> {
  using Base_ = detail::TableBuilder<Class<T>>;
  using Base_::cls_;
  using Base_::L_;

 public:
  static_assert(std::is_class_v<T>);

  Class(State& state, std::string_view name) : Class(detail::BuilderState(state), name) {}
  Class(lua_State* L, std::string_view name)
      : Base_(L, detail::OpenClass(L, typeid(T), name, detail::kIsEngineObject<T>, false,
                                   detail::kIsEngineObject<T> ? &detail::FromObject<T> : nullptr)) {}

  // Declares the base class (registered before): its methods, properties
  // and static functions apply to this class, and its userdata converts.
  template <class B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>, "not a base class");
    detail::Core* core = detail::CoreOf(L_);
    detail::ClassInfo* base = core ? core->FindClass(typeid(B)) : nullptr;
    if (!base) throw std::logic_error("register the Lua class of the base before '" + cls_->name + "'");
    detail::SetBase(L_, cls_, base, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); });
    return *this;
  }

  // A method called with ':': obj:Name(args). `fn` is a member function
  // pointer or a callable whose first parameter is T& or T*.
  template <class F, class... D>
  Class& Method(std::string_view name, F fn, Defaults<D...> defaults = {}) {
    detail::AddOverload(L_, cls_, detail::Slot::Method, name,
                        detail::MakeOverload<T>(std::move(fn), std::move(defaults)));
    return *this;
  }

  // A field read as obj.name. A pointer to a data member is read/write;
  // a member function or callable taking the object is read-only.
  template <class G>
  Class& Property(std::string_view name, G getter) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      using V = std::remove_cvref_t<decltype(std::declval<T&>().*getter)>;
      AddGetter(name, getter);
      if constexpr (!std::is_const_v<std::remove_reference_t<decltype(std::declval<T&>().*getter)>>)
        detail::AddOverload(
            L_, cls_, detail::Slot::Setter, name,
            detail::MakeOverload<T>([getter](T& self, V v) { self.*getter = std::move(v); }, Defaults<>{}));
    } else {
      AddGetter(name, getter);
    }
    return *this;
  }
  // A field with a setter: a member function taking the value or a callable
  // (T&, value).
  template <class G, class S>
  Class& Property(std::string_view name, G getter, S setter) {
    AddGetter(name, getter);
    detail::AddOverload(L_, cls_, detail::Slot::Setter, name, detail::MakeOverload<T>(std::move(setter), Defaults<>{}));
    return *this;
  }

 private:
  template <class G>
  void AddGetter(std::string_view name, G getter) {
    detail::AddOverload(
        L_, cls_, detail::Slot::Getter, name,
        detail::MakeOverload<T>([getter](T& self) -> decltype(auto) { return detail::InvokeGetter(getter, self); },
                                Defaults<>{}));
  }
};

// A global table of functions, properties, constants and enums (Util,
// AppConst, Time, ...).
class StaticClass : public detail::TableBuilder<StaticClass> {
 public:
  StaticClass(State& state, std::string_view name);
  StaticClass(lua_State* L, std::string_view name);
};

// A global table of named integers.
void RegisterEnum(State& state, std::string_view name,
                  std::initializer_list<std::pair<const char*, lua_Integer>> entries);

}  // namespace lua
