/*
 * Picks a conversion for each C++ type at compile time through if constexpr chains, so an
 * unsupported field type fails to build. ValueTypeOf, ToFieldValue and FromFieldValue handle
 * fields and call themselves for list elements. ArgumentTypeOf, FromArgumentValue and ResultValue
 * accept more types for method calls and hand the rest to the field versions. Enums and structs
 * also need their run-time tables in EnumInfo and StructInfo before ValueTypeOf is asked about
 * them.
 */
#pragma once
// C++ values to and from FieldValue: a field's type (ValueTypeOf), its
// value each way, the wider forms method arguments and results take
// (numbers of any type, texts, object pointers, optional results), and what
// an event passes its listeners. The one place a C++ type meets a value.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/value.h"

namespace engine {

// A declaration is enough here: std::is_base_of needs the derived type complete, not the base.
class EventBase;

namespace detail {
// Depends on the template parameter, so the static_assert that uses it fires only when its branch
// is instantiated, not whenever the header is read.
template <class>
inline constexpr bool kAlwaysFalse = false;
// The three trait pairs below tell whether a type is a Ref, a shared_ptr or a vector and, if so,
// name what it holds as Element.
template <class T>
struct RefTraits : std::false_type {};
template <class U>
struct RefTraits<Ref<U>> : std::true_type {
  using Element = U;
};
template <class T>
struct SharedTraits : std::false_type {};
template <class U>
struct SharedTraits<std::shared_ptr<U>> : std::true_type {
  using Element = U;
};
template <class T>
struct VectorTraits : std::false_type {};
template <class U, class A>
struct VectorTraits<std::vector<U, A>> : std::true_type {
  using Element = U;
};
[[noreturn]] void ThrowUndescribed(const char* what, const char* cppName);
// Class types that are not a value of their own: described with DefineStruct.
template <class T>
inline constexpr bool kIsStruct =
    std::is_class_v<T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, Vector2> &&
    !std::is_same_v<T, Vector3> && !std::is_same_v<T, Vector4> && !std::is_same_v<T, Quaternion> &&
    !std::is_same_v<T, Color> && !RefTraits<T>::value && !SharedTraits<T>::value && !VectorTraits<T>::value &&
    !std::is_base_of_v<EventBase, T>;
}  // namespace detail

template <class T>
ValueType ValueTypeOf() {
  using K = ValueType::Kind;
  ValueType t;
  // Number types match exactly: a short or a double as a field ends at the static_assert, although
  // both are accepted as method arguments.
  if constexpr (std::is_same_v<T, bool>) t.kind = K::Bool;
  else if constexpr (std::is_same_v<T, int>) t.kind = K::Int;
  else if constexpr (std::is_same_v<T, float>) t.kind = K::Float;
  else if constexpr (std::is_same_v<T, std::string>) t.kind = K::String;
  else if constexpr (std::is_same_v<T, Vector2>) t.kind = K::Vector2;
  else if constexpr (std::is_same_v<T, Vector3>) t.kind = K::Vector3;
  else if constexpr (std::is_same_v<T, Vector4>) t.kind = K::Vector4;
  else if constexpr (std::is_same_v<T, Quaternion>) t.kind = K::Quaternion;
  else if constexpr (std::is_same_v<T, Color>) t.kind = K::Color;
  else if constexpr (std::is_enum_v<T>) {
    t.kind = K::Enum;
    t.enumTable = EnumInfo<T>::table;
    // The table is null until DefineEnum has run for this enum, so a wrong registration order
    // shows up here as an exception.
    if (!t.enumTable) detail::ThrowUndescribed("enum", typeid(T).name());
    t.typeName = t.enumTable->name;
  } else if constexpr (detail::RefTraits<T>::value) {
    using U = typename detail::RefTraits<T>::Element;
    static_assert(std::is_base_of_v<Object, U>);
    t.kind = K::Reference;
    t.typeName = U::kTypeName;
  } else if constexpr (detail::SharedTraits<T>::value) {
    using U = typename detail::SharedTraits<T>::Element;
    static_assert(std::is_base_of_v<Object, U>, "asset fields hold std::shared_ptr of an Object type");
    t.kind = K::Asset;
    t.typeName = U::kTypeName;
  } else if constexpr (detail::VectorTraits<T>::value) {
    t.kind = K::List;
    // Recursion describes nested lists: a vector of vectors of int becomes a List whose element is
    // a List of Int.
    t.element = std::make_shared<ValueType>(ValueTypeOf<typename detail::VectorTraits<T>::Element>());
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    t.kind = K::Event;
    t.eventArguments = T::ArgumentTypes();
  } else if constexpr (detail::kIsStruct<T>) {
    t.kind = K::Struct;
    t.structTable = StructInfo<T>::table;
    if (!t.structTable) detail::ThrowUndescribed("struct", typeid(T).name());
    t.typeName = StructInfo<T>::table->name;  // spelt dependent: StructTable is complete where structs are described
  } else {
    static_assert(detail::kAlwaysFalse<T>, "this type cannot be a field");
  }
  return t;
}

template <class T>
FieldValue ToFieldValue(const T& v) {
  if constexpr (std::is_enum_v<T>) {
    return FieldValue::Of<int>(static_cast<int>(v));
  } else if constexpr (detail::RefTraits<T>::value) {
    // Stored under the common base Object; FromFieldValue casts back to the concrete type and
    // checks it.
    return FieldValue::Of<Ref<Object>>(Ref<Object>(static_cast<Object*>(v.Get())));
  } else if constexpr (detail::SharedTraits<T>::value) {
    return FieldValue::Of<std::shared_ptr<Object>>(std::static_pointer_cast<Object>(v));
  } else if constexpr (detail::VectorTraits<T>::value) {
    using E = typename detail::VectorTraits<T>::Element;
    FieldValue::List list;
    list.reserve(v.size());
    // The cast hands over a real E even where iteration may yield a proxy, as with
    // std::vector<bool>.
    for (const auto& e : v) list.push_back(ToFieldValue<E>(static_cast<const E&>(e)));
    return FieldValue::Of<FieldValue::List>(std::move(list));
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    return FieldValue::Of<FieldValue::Calls>(v.persistentCalls());
  } else if constexpr (detail::kIsStruct<T>) {
    FieldValue::List list;
    // Values follow the table's field order, which FromFieldValue relies on to match them by
    // index. Without a table the list stays empty.
    if (auto& table = StructInfo<T>::table)
      for (auto& f : table->fields) list.push_back(f.get(&v));
    return FieldValue::Of<FieldValue::List>(std::move(list));
  } else {
    return FieldValue::Of<T>(v);
  }
}

// A value of the wrong kind is handled by type: enums, structs and plain values keep what `out`
// held, while references and assets become null and lists and events become empty.
template <class T>
void FromFieldValue(const FieldValue& fv, T& out) {
  if constexpr (std::is_enum_v<T>) {
    if (auto* i = fv.As<int>()) out = static_cast<T>(*i);
  } else if constexpr (detail::RefTraits<T>::value) {
    using U = typename detail::RefTraits<T>::Element;
    auto* r = fv.As<Ref<Object>>();
    // An object that is not a U gives a null reference, since the dynamic_cast fails.
    out.Reset(r ? dynamic_cast<U*>(r->Get()) : nullptr);
  } else if constexpr (detail::SharedTraits<T>::value) {
    using U = typename detail::SharedTraits<T>::Element;
    auto* p = fv.As<std::shared_ptr<Object>>();
    out = p ? std::dynamic_pointer_cast<U>(*p) : nullptr;
  } else if constexpr (detail::VectorTraits<T>::value) {
    using E = typename detail::VectorTraits<T>::Element;
    out.clear();
    if (auto* list = fv.As<FieldValue::List>()) {
      out.reserve(list->size());
      for (auto& e : *list) {
        // Starts from a default, so an entry of the wrong kind still takes its place: the values
        // 1, "x", 3 read into a vector of int give 1, 0, 3.
        E element{};
        FromFieldValue<E>(e, element);
        out.push_back(std::move(element));
      }
    }
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    auto* calls = fv.As<FieldValue::Calls>();
    out.SetPersistentCalls(calls ? *calls : FieldValue::Calls{});
  } else if constexpr (detail::kIsStruct<T>) {
    auto* list = fv.As<FieldValue::List>();
    auto& table = StructInfo<T>::table;
    if (!list || !table) return;
    // Stops at the shorter of the two: fields beyond the list keep their values, and surplus
    // entries are ignored.
    for (size_t i = 0; i < table->fields.size() && i < list->size(); ++i) table->fields[i].set(&out, (*list)[i]);
  } else {
    // Takes only the exact alternative, so an int value leaves a float field unchanged. Numbers
    // are widened for method arguments only, in FromArgumentValue.
    if (auto* x = fv.As<T>()) out = *x;
  }
}

namespace detail {
// Removes const from the pointee, so a pointer to a const object counts as well.
template <class T>
inline constexpr bool kIsObjectPointer =
    std::is_pointer_v<T>&& std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class A>
inline constexpr bool kIsText =
    std::is_same_v<std::remove_cvref_t<A>, std::string> || std::is_same_v<std::remove_cvref_t<A>, std::string_view>;

// A script argument's type, as a field's.
template <class A>
ValueType ArgumentTypeOf() {
  using T = std::remove_cvref_t<A>;
  ValueType t;
  if constexpr (kIsText<T>) {
    t.kind = ValueType::Kind::String;
  } else if constexpr (kIsObjectPointer<T>) {
    t.kind = ValueType::Kind::Reference;
    t.typeName = std::remove_cv_t<std::remove_pointer_t<T>>::kTypeName;
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    // bool is an integral type in C++ and is excluded here, so that ValueTypeOf describes it as
    // Bool.
    t.kind = ValueType::Kind::Int;
  } else if constexpr (std::is_floating_point_v<T>) {
    t.kind = ValueType::Kind::Float;
  } else {
    t = ValueTypeOf<T>();
  }
  return t;
}

// Args is a tuple type; the index pack lists its element types in parameter order.
template <class Args, size_t... I>
std::vector<ValueType> ArgumentTypesOf(std::index_sequence<I...>) {
  return {ArgumentTypeOf<std::tuple_element_t<I, Args>>()...};
}

// A script argument as the parameter wants it (held for the call).
template <class A>
auto FromArgumentValue(const FieldValue& v) {
  using T = std::remove_cvref_t<A>;
  if constexpr (kIsText<T>) {
    // Returned as an owning string for string_view parameters too, so the caller must keep the
    // result alive while the method uses the view.
    auto* s = v.As<std::string>();
    return s ? *s : std::string();
  } else if constexpr (kIsObjectPointer<T>) {
    using U = std::remove_pointer_t<T>;
    auto* r = v.As<Ref<Object>>();
    return r ? dynamic_cast<U*>(r->Get()) : static_cast<U*>(nullptr);
  } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    auto* i = v.As<int>();
    return i ? static_cast<T>(*i) : T{};
  } else if constexpr (std::is_floating_point_v<T>) {
    // A whole number may arrive as an int, so 3 is accepted for a float parameter as 3.0. Any
    // other kind gives zero.
    if (auto* f = v.As<float>()) return static_cast<T>(*f);
    auto* i = v.As<int>();
    return i ? static_cast<T>(*i) : T{};
  } else {
    // The type must be default-constructible; that default is what the method gets when a plain
    // value is of the wrong kind.
    T out{};
    FromFieldValue<T>(v, out);
    return out;
  }
}

template <class T>
inline constexpr bool kIsOptionalResult = false;
template <class T>
inline constexpr bool kIsOptionalResult<std::optional<T>> = true;

// A method's result as scripts receive it.
template <class R>
FieldValue ResultValue(const R& r) {
  using T = std::remove_cvref_t<R>;
  if constexpr (kIsOptionalResult<T>) {
    // An empty optional becomes a value for which IsNone() is true; a filled one is converted as
    // the type it holds.
    return r ? ResultValue(*r) : FieldValue{};
  } else if constexpr (kIsObjectPointer<T>) {
    // The const_cast lets methods returning a pointer to const share this path, because the
    // reference is built from a non-const Object pointer.
    return FieldValue::Of<Ref<Object>>(Ref<Object>(const_cast<Object*>(static_cast<const Object*>(r))));
  } else if constexpr (kIsText<T>) {
    return FieldValue::Of<std::string>(std::string(r));
  } else if constexpr (std::is_same_v<T, bool>) {
    // Tested before the integral branch, which would otherwise turn true into the int 1.
    return FieldValue::Of<bool>(r);
  } else if constexpr (std::is_integral_v<T>) {
    // Every other integer type is narrowed to int, the one integer form a FieldValue has.
    return FieldValue::Of<int>(static_cast<int>(r));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FieldValue::Of<float>(static_cast<float>(r));
  } else {
    return ToFieldValue<T>(r);
  }
}

// What an event passes that a listener can receive: a bool, a number, a
// text, an object pointer or a Vector2.
template <class A>
inline constexpr bool kPassedToListeners =
    std::is_arithmetic_v<std::remove_cvref_t<A>> || kIsText<A> || kIsObjectPointer<std::remove_cvref_t<A>> ||
    std::is_same_v<std::remove_cvref_t<A>, Vector2>;

// An event's arguments as values; none when one of them is nothing a
// listener can receive (a pointer to an input event, say).
template <class... A>
std::vector<ValueType> EventArgumentTypes() {
  // One unsuitable argument empties the whole list, not just its own entry. An event without
  // arguments passes the test and gives an empty list as well.
  if constexpr ((kPassedToListeners<A> && ...)) return {ArgumentTypeOf<A>()...};
  else return {};
}

// The value an event's first argument gives a dynamic persistent call.
template <class First, class... Rest>
FieldValue FirstEventArgument(const First& first, const Rest&...) {
  // Tests all the arguments although it returns only the first, to agree with EventArgumentTypes:
  // an event that declares no argument types also passes no value.
  if constexpr ((kPassedToListeners<First> && ... && kPassedToListeners<Rest>)) return ResultValue(first);
  else return {};
}
// The template above needs at least one argument, so this overload serves events that have none.
inline FieldValue FirstEventArgument() { return {}; }
}  // namespace detail

}  // namespace engine
