/*
 * Turns typed C++ members into the type-erased FieldInfo and MethodInfo records that cloning,
 * templates and scripts work with. Field builders wrap a member or a getter/setter pair in
 * functions that take a `void*` owner, which OwnerOf turns back into the real class. MakeMethod
 * reads the parameter types from the callable's signature, and CallWithValues converts the
 * arguments, makes the call and converts the result. Plain fields use the ToFieldValue and
 * FromFieldValue conversions, while script properties and methods use the wider argument
 * conversions.
 */
#pragma once
// What the builder makes of a member: field accessors from data members
// and getter/setter pairs, method calls from member functions and
// callables (their arguments, which callers may call them, and the one
// call path that converts the arguments and the result).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/templates/component_type.h"
#include "engine/value_conversions.h"

namespace engine {

namespace detail {
// The owner a field accessor receives: a component as `const Object*`, a
// struct as itself.
template <class X>
const X* OwnerOf(const void* o) {
  // A `void*` may only be cast back to the type it was made from. Components arrive as Object
  // pointers, and with several bases the Object part can sit at another address than X, so the
  // cast goes through Object first.
  if constexpr (std::is_base_of_v<Object, X>) return static_cast<const X*>(static_cast<const Object*>(o));
  else return static_cast<const X*>(o);
}
template <class X>
X* OwnerOf(void* o) {
  if constexpr (std::is_base_of_v<Object, X>) return static_cast<X*>(static_cast<Object*>(o));
  else return static_cast<X*>(o);
}

template <class X, class T, class Owner>
FieldInfo MemberField(std::string name, T Owner::*member) {
  // The pointer to an inherited member names the base class, so Owner may be a base of X and need
  // not equal it.
  static_assert(std::is_base_of_v<Owner, X>, "the member belongs to another type");
  FieldInfo f;
  f.name = std::move(name);
  f.type = ValueTypeOf<T>();
  f.get = [member](const void* o) { return ToFieldValue<T>(OwnerOf<X>(o)->*member); };
  f.set = [member](void* o, const FieldValue& v) { FromFieldValue<T>(v, OwnerOf<X>(o)->*member); };
  if constexpr (std::is_base_of_v<EventBase, T>)
    f.event = [member](void* o) -> EventBase* { return &(OwnerOf<X>(o)->*member); };
  return f;
}

// The value is converted into a local before the setter runs, so a conversion that throws leaves
// the owner untouched. T must be default-constructible.
template <class X, class T, class Setter>
std::function<void(void*, const FieldValue&)> SetterOf(Setter setter) {
  return [setter](void* o, const FieldValue& v) {
    T value{};
    FromFieldValue<T>(v, value);
    std::invoke(setter, *OwnerOf<X>(o), std::move(value));
  };
}

// A getter that returns `const Vector3&` gives Vector3 here. It is invoked on a const X, so a
// non-const getter does not compile.
template <class X, class Getter>
using GetterResult = std::remove_cvref_t<std::invoke_result_t<Getter, const X&>>;

// Leaves `set` empty, which makes the field read-only until PropertyField fills it in.
template <class X, class Getter>
FieldInfo GetterField(std::string name, Getter getter) {
  using T = GetterResult<X, Getter>;
  FieldInfo f;
  f.name = std::move(name);
  f.type = ValueTypeOf<T>();
  f.get = [getter](const void* o) { return ToFieldValue<T>(std::invoke(getter, *OwnerOf<X>(o))); };
  return f;
}

template <class X, class Getter, class Setter>
FieldInfo PropertyField(std::string name, Getter getter, Setter setter) {
  FieldInfo f = GetterField<X>(std::move(name), getter);
  f.set = SetterOf<X, GetterResult<X, Getter>>(setter);
  return f;
}

// Since noexcept is part of a function's type, each mix of const and noexcept needs its own
// specialization. Other signatures, such as ref-qualified ones, find only this undefined template
// and fail to compile.
template <class M>
struct MemberFnArgs;
template <class R, class O, class... A>
struct MemberFnArgs<R (O::*)(A...)> {
  using Args = std::tuple<A...>;
};
template <class R, class O, class... A>
struct MemberFnArgs<R (O::*)(A...) const> {
  using Args = std::tuple<A...>;
};
template <class R, class O, class... A>
struct MemberFnArgs<R (O::*)(A...) noexcept> {
  using Args = std::tuple<A...>;
};
template <class R, class O, class... A>
struct MemberFnArgs<R (O::*)(A...) const noexcept> {
  using Args = std::tuple<A...>;
};
// Drops the target parameter: a lambda taking (Transform&, Transform*, bool) leaves the tuple
// (Transform*, bool).
template <class Tuple>
struct TupleTail;
template <class First, class... Rest>
struct TupleTail<std::tuple<First, Rest...>> {
  using Type = std::tuple<Rest...>;
};
// The arguments after the target: a member function's own, or a callable's
// after its first (the target) parameter.
template <class M, class = void>
struct MethodArgs {
  using Type = typename TupleTail<typename MemberFnArgs<decltype(&M::operator())>::Args>::Type;
};
template <class M>
struct MethodArgs<M, std::enable_if_t<std::is_member_function_pointer_v<M>>> {
  using Type = typename MemberFnArgs<M>::Args;
};
template <class R, class Target, class... A>
struct MethodArgs<R (*)(Target, A...), void> {
  using Type = std::tuple<A...>;
};

// What a persistent call can pass.
template <class A>
inline constexpr bool kListenerArgument =
    std::is_arithmetic_v<std::remove_cvref_t<A>> || kIsText<A> || kIsObjectPointer<std::remove_cvref_t<A>>;

// A listener passes at most one value, so a method with two parameters, such as SendMessage(name,
// arg), falls to this false case.
template <class Args>
struct ListenerFit : std::false_type {};
template <>
struct ListenerFit<std::tuple<>> : std::true_type {};
template <class A>
struct ListenerFit<std::tuple<A>> : std::bool_constant<kListenerArgument<A>> {};

// Narrower than ListenerFit: the single argument must be text, so a method taking a number can be
// a listener but does not fit here.
template <class Args>
struct MessageFit : std::false_type {};
template <>
struct MessageFit<std::tuple<>> : std::true_type {};
template <class A>
struct MessageFit<std::tuple<A>> : std::bool_constant<kIsText<A>> {};

template <class Args, class X, class M, size_t... I>
FieldValue CallWithValues(const M& method, X& self, const std::vector<FieldValue>& args, std::index_sequence<I...>) {
  static const FieldValue none;
  // The tuple keeps the converted arguments alive for the whole call. Missing arguments are
  // converted from the empty value and surplus ones are ignored: with two parameters and one
  // argument, index 1 fails 1 < 1 and takes `none`.
  auto held = std::make_tuple(FromArgumentValue<std::tuple_element_t<I, Args>>(I < args.size() ? args[I] : none)...);
  using R = decltype(std::invoke(method, self, std::get<I>(held)...));
  if constexpr (std::is_void_v<R>) {
    std::invoke(method, self, std::get<I>(held)...);
    return {};
  } else {
    return ResultValue(std::invoke(method, self, std::get<I>(held)...));
  }
}

template <class X, class M, class Args>
struct MethodResult;
template <class X, class M, class... A>
struct MethodResult<X, M, std::tuple<A...>> {
  using Type = std::invoke_result_t<const M&, X&, A...>;
};

template <class X, class M>
MethodInfo MakeMethod(std::string name, M method) {
  using Args = typename MethodArgs<M>::Type;
  constexpr size_t N = std::tuple_size_v<Args>;
  MethodInfo info;
  info.name = std::move(name);
  info.params = ArgumentTypesOf<Args>(std::make_index_sequence<N>{});
  info.call = [method](Object& target, const std::vector<FieldValue>& args) -> FieldValue {
    // A target of another class is not an error: the method is not called and the result is an
    // empty value, the same as from a void method.
    auto* self = dynamic_cast<X*>(&target);
    return self ? CallWithValues<Args>(method, *self, args, std::make_index_sequence<N>{}) : FieldValue{};
  };
  info.returns = !std::is_void_v<typename MethodResult<X, M, Args>::Type>;
  info.listenable = ListenerFit<Args>::value;
  return info;
}

// A script property: like a field, and may also be an object pointer, a
// string view or any number type.
template <class X, class Getter>
FieldInfo ScriptGetterField(std::string name, Getter getter) {
  using T = GetterResult<X, Getter>;
  FieldInfo f;
  f.name = std::move(name);
  f.type = ArgumentTypeOf<T>();
  f.get = [getter](const void* o) { return ResultValue(std::invoke(getter, *OwnerOf<X>(o))); };
  return f;
}

// A class-level value: a function of no arguments.
template <class Getter>
FieldInfo StaticField(std::string name, Getter getter) {
  using T = std::remove_cvref_t<std::invoke_result_t<Getter>>;
  FieldInfo f;
  f.name = std::move(name);
  f.type = ArgumentTypeOf<T>();
  f.get = [getter](const void*) { return ResultValue(std::invoke(getter)); };
  return f;
}

template <class X, class Getter, class Setter>
FieldInfo ScriptPropertyField(std::string name, Getter getter, Setter setter) {
  using T = GetterResult<X, Getter>;
  FieldInfo f = ScriptGetterField<X>(std::move(name), getter);
  // The type comes from the getter, so a `parent` getter returning Transform* makes the setter
  // receive a Transform* too.
  f.set = [setter](void* o, const FieldValue& v) { std::invoke(setter, *OwnerOf<X>(o), FromArgumentValue<T>(v)); };
  return f;
}

template <class C>
void* CastTo(Object* o) {
  // Yields null when the object is not a C. Otherwise the address is that of the C itself, so the
  // `void*` may be cast back to C* and to no other type.
  return dynamic_cast<C*>(o);
}

ComponentType& BeginType(const char* name, std::type_index cppType, const std::type_info* base,
                         std::function<std::shared_ptr<Component>()> factory, ObjectCast cast = nullptr);
// The registered type `name` of class `cppType`; throws when there is none.
ComponentType& AmendType(const char* name, std::type_index cppType);
// Transform gets Component, and a class derived from Behaviour gets Behaviour. Behaviour would get
// itself, so its registration must name its base explicitly.
template <class C>
using DefaultBase = std::conditional_t<std::is_base_of_v<Behaviour, C>, Behaviour, Component>;
}  // namespace detail

}  // namespace engine
