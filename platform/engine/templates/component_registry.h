#pragma once
// The component registry: one description per component type. Its fields
// serve loading an object template, copying a live object (Instantiate) and
// the scripts (lua/engine_view builds each type's Lua class from it); its
// methods serve persistent listeners, the scripts and, for message methods,
// SceneObject::SendMessage (clip events among its callers).
//
//   DefineEnum<Image::Type>("ImageType", {{"Simple", Image::Type::Simple}, {"Sliced", Image::Type::Sliced}});
//   RegisterComponent<Image, Graphic>()      // the base's fields and methods come first
//       .Field("sprite", &Image::sprite)     // std::shared_ptr<Sprite>: an asset
//       .Field("type", &Image::type)         // an enum, by name
//       .Property("color", &Image::color, &Image::SetColor)
//       .Property("isOn", &T::isOn, &T::SetIsOnWithoutNotify, &T::SetIsOn)  // loads quietly, scripts notify
//       .ScriptProperty("count", &Image::count)  // scripts only: not in templates, not copied
//       .Method("Hide", &Image::Hide)        // listeners and scripts
//       .Message("OnHit", &Image::OnHit)     // also SendMessage("OnHit", text)
//       .Enum<Image::Type>("Type");          // scripts: Image.Type.Sliced
//
// Field types: bool, int, float, std::string, Vector2/3/4, Quaternion
// (written as Euler degrees [x, y, z] or as [x, y, z, w]), Color, enums
// (DefineEnum first), Ref<T> (an object or component of the same template;
// Ref<SceneObject> for objects), std::shared_ptr<T> of an asset type (Sprite,
// Texture, Font, Material, AudioClip, TextResource, SceneObject for prefabs),
// Event<...> (persistent listeners), std::vector of any of these, and plain
// structs described with DefineStruct (lists of named references, say).
// Methods that take nothing or one bool, integer, float, string or object
// pointer are callable by persistent listeners; scripts call any method
// whose arguments and result are field types, strings, numbers or object
// pointers. A message method takes nothing or one text (std::string_view or
// std::string): SendMessage passes its text argument, when it takes one.
//
// Registration: static libraries drop object files that nothing references,
// so a static registrar object in a component's .cpp may never run, and a
// type registered on first use hides who needs it. Each layer keeps one
// ordered table of its areas' registration functions instead
// (templates/component_module.h), run once by an explicit call. Register a
// base type before the types derived from it; register on the main thread
// before templates load or Lua states open.
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

struct EnumTable {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const std::string* NameOf(int value) const;
  const int* ValueOf(std::string_view valueName) const;
};

struct StructTable;
class ComponentType;

// What a field holds, as templates and copies see it.
struct ValueType {
  enum class Kind {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    Enum,
    Reference,
    Asset,
    List,
    Struct,
    Event
  };
  Kind kind = Kind::Bool;
  std::string typeName;                            // Reference, Asset: object type; Enum, Struct: their names
  std::shared_ptr<const EnumTable> enumTable;      // Enum
  std::shared_ptr<const ValueType> element;        // List
  std::shared_ptr<const StructTable> structTable;  // Struct
  std::vector<ParamType> eventArguments;           // Event

  // For error texts: "an integer", "a reference to a Text", "a list of ...".
  std::string Describe() const;
};

// A field's value in a form every field type maps to. Enums are ints;
// structs are lists of their fields' values in table order; events are
// their persistent calls.
struct FieldValue {
  using List = std::vector<FieldValue>;
  using Calls = std::vector<PersistentCall>;
  std::variant<std::monostate, bool, int, float, std::string, Vector2, Vector3, Vector4, Quaternion, Color, Ref<Object>,
               std::shared_ptr<Object>, List, Calls>
      value;

  template <class T>
  const T* As() const {
    return std::get_if<T>(&value);
  }
  template <class T>
  static FieldValue Of(T v) {
    FieldValue f;
    f.value.template emplace<T>(std::move(v));
    return f;
  }
};

// Passes every object reference in `value` (references, persistent call
// targets and object arguments) through `remap`.
void RemapReferences(FieldValue& value, const std::function<Object*(Object*)>& remap);

struct FieldInfo {
  std::string name;
  ValueType type;
  // `owner` is the component (its `const Object*`) or the struct holding the field.
  std::function<FieldValue(const void* owner)> get;
  // Loading and copying; for a script property, the scripts' setter (null:
  // read-only).
  std::function<void(void* owner, const FieldValue& value)> set;
  // What a script's assignment runs when it differs from `set` (a setter
  // that notifies listeners where loading must not); null: `set`.
  std::function<void(void* owner, const FieldValue& value)> scriptSet;
  // What a script's read runs when it differs from `get` (the value in use
  // where templates hold a setting); null: `get`.
  std::function<FieldValue(const void* owner)> scriptGet;
  // Event fields: the event itself, for run-time listeners.
  std::function<EventBase*(void* owner)> event;
  // The type that registered it (a derived type inherits its base's).
  const ComponentType* declaredBy = nullptr;

  FieldValue Get(const Object& component) const { return get(&component); }
  void Set(Object& component, const FieldValue& value) const { set(&component, value); }
};

struct StructTable {
  std::string name;
  std::vector<FieldInfo> fields;
  FieldValue defaults;  // of a default-made struct
  const FieldInfo* Find(std::string_view fieldName) const;
};

struct MethodInfo {
  std::string name;
  // What persistent listeners call; null when the arguments do not fit one.
  ParamType param;  // Kind::None: takes no argument
  MethodInvoker invoke;
  // What scripts call: the arguments in order, the result (monostate for
  // none) as a field value; an object pointer argument or result is a
  // Reference.
  std::vector<ValueType> params;
  std::function<FieldValue(Object& target, const std::vector<FieldValue>& arguments)> call;
  bool returns = false;  // has a result
  bool message = false;  // reachable by SendMessage
  const ComponentType* declaredBy = nullptr;
};

// An enum a type offers the scripts: Image.Type (`global`: a global table
// named after the enum, TextAlign).
struct TypeEnum {
  std::string scriptName;
  std::shared_ptr<const EnumTable> table;
  bool global = false;
};

// The object as the C++ class a type describes, or null.
using ObjectCast = void* (*)(Object* object);

// The script layer's class while it is being built; opaque here (see
// lua/engine_view/script_face.h).
struct ScriptFace;

// A member only scripts have whose arguments or result are the script
// layer's own values (a Lua function, a table): it adds itself to the
// type's class when the class is built.
struct ScriptExtra {
  std::string name;
  std::function<void(ScriptFace& face)> add;
};

// Defined by the script layer (lua/engine_view/script_face.h), which a
// description using ScriptMethod, ScriptFunction or ScriptValue includes.
template <class C, class F>
ScriptExtra MakeScriptMethod(std::string name, F fn);
template <class C, class F>
ScriptExtra MakeScriptFunction(std::string name, F fn);
template <class C, class G>
ScriptExtra MakeScriptGetter(std::string name, G getter);
template <class C, class S>
ScriptExtra MakeScriptSetter(std::string name, S setter);

class ComponentType {
 public:
  const std::string& name() const { return name_; }
  const ComponentType* base() const { return base_; }
  std::type_index cppType() const { return cppType_; }
  // True for this type's name and its bases' names.
  bool IsA(std::string_view typeName) const;
  // False for abstract types (Behaviour, Component) and SceneObject.
  bool canCreate() const { return static_cast<bool>(factory_); }
  std::shared_ptr<Component> Create() const { return factory_ ? factory_() : nullptr; }

  // Inherited fields first, then this type's, in registration order.
  const std::vector<FieldInfo>& fields() const { return fields_; }
  const FieldInfo* FindField(std::string_view fieldName) const;
  const std::vector<MethodInfo>& methods() const { return methods_; }
  // The overloads registered under the name.
  std::vector<const MethodInfo*> FindMethods(std::string_view methodName) const;
  // The message method SendMessage(name, text) calls: the overload taking
  // the text when there is one, else the one taking nothing; null when the
  // type declares no message of that name.
  const MethodInfo* FindMessage(std::string_view methodName) const;
  // Properties only scripts see, inherited ones first.
  const std::vector<FieldInfo>& scriptProperties() const { return scriptProperties_; }
  // Class-level values scripts read (Camera.main): `get` takes no owner.
  // This type's own, like the two lists below.
  const std::vector<FieldInfo>& staticProperties() const { return staticProperties_; }
  // This type's own enums (a derived type's scripts reach its bases').
  const std::vector<TypeEnum>& enums() const { return enums_; }
  // This type's own script-only members that take or give script values.
  const std::vector<ScriptExtra>& scriptExtras() const { return scriptExtras_; }
  ObjectCast cast() const { return cast_; }

  // Used by the builders. A field or method re-registered under an
  // inherited name replaces the inherited one, which moves to this place
  // (UiRect sets its anchors before its position that way).
  void AddField(FieldInfo field);
  void AddScriptProperty(FieldInfo property);
  void AddMethod(MethodInfo method);
  void AddEnum(TypeEnum e);
  void AddStaticProperty(FieldInfo property);
  void AddScriptExtra(ScriptExtra extra);
  // This type's own field or script property of that name, for the
  // builder to amend; null when there is none.
  FieldInfo* FindOwnMember(std::string_view memberName);

  ComponentType(std::string name, std::type_index cppType, const ComponentType* base,
                std::function<std::shared_ptr<Component>()> factory, ObjectCast cast = nullptr);
  void ResetToBase();

 private:
  std::string name_;
  std::type_index cppType_;
  const ComponentType* base_;
  std::function<std::shared_ptr<Component>()> factory_;
  ObjectCast cast_;
  std::vector<FieldInfo> fields_;
  std::vector<FieldInfo> scriptProperties_;
  std::vector<MethodInfo> methods_;
  std::vector<TypeEnum> enums_;
  std::vector<FieldInfo> staticProperties_;
  std::vector<ScriptExtra> scriptExtras_;
};

namespace ComponentRegistry {
// By type name ("Text"), or null.
const ComponentType* Find(std::string_view typeName);
// The registered type of the object's exact C++ class, or null.
const ComponentType* FindFor(const Object& object);
std::vector<const ComponentType*> All();
}  // namespace ComponentRegistry

// Registers the engine core's types (Transform, UiRect, Behaviour,
// SceneObject's methods) and the "SceneObject" asset type for ".prefab"
// templates: the core's module table (engine_components.cpp). Runs once.
void RegisterEngineComponents();

// What a template's listener entry does: `event` calls `method` of `target`
// (a SceneObject or a component of a registered type) with `argument`, or
// with the event's first argument when `dynamic`. False and an error when
// the type has no such method or the argument does not fit.
bool AddPersistentListener(EventBase& event, Object* target, std::string_view method, CallArgument argument = {},
                           bool dynamic = false, std::string* error = nullptr);
// The call AddPersistentListener adds, for an event taking `eventArguments`.
// An int argument is passed to a method that takes a float.
bool MakePersistentCall(const std::vector<ParamType>& eventArguments, Object* target, std::string_view method,
                        CallArgument argument, bool dynamic, PersistentCall* out, std::string* error);

template <class E>
struct EnumInfo {
  static inline std::shared_ptr<const EnumTable> table;
};
template <class S>
struct StructInfo {
  static inline std::shared_ptr<const StructTable> table;
};

// Names the values of an enum used in fields; templates write them by name.
template <class E>
void DefineEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
  static_assert(std::is_enum_v<E>);
  auto table = std::make_shared<EnumTable>();
  table->name = std::move(name);
  for (auto& [n, v] : values) table->values.emplace_back(n, static_cast<int>(v));
  EnumInfo<E>::table = std::move(table);
}

namespace detail {
template <class>
inline constexpr bool kAlwaysFalse = false;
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
  if constexpr (std::is_same_v<T, bool>)
    t.kind = K::Bool;
  else if constexpr (std::is_same_v<T, int>)
    t.kind = K::Int;
  else if constexpr (std::is_same_v<T, float>)
    t.kind = K::Float;
  else if constexpr (std::is_same_v<T, std::string>)
    t.kind = K::String;
  else if constexpr (std::is_same_v<T, Vector2>)
    t.kind = K::Vector2;
  else if constexpr (std::is_same_v<T, Vector3>)
    t.kind = K::Vector3;
  else if constexpr (std::is_same_v<T, Vector4>)
    t.kind = K::Vector4;
  else if constexpr (std::is_same_v<T, Quaternion>)
    t.kind = K::Quaternion;
  else if constexpr (std::is_same_v<T, Color>)
    t.kind = K::Color;
  else if constexpr (std::is_enum_v<T>) {
    t.kind = K::Enum;
    t.enumTable = EnumInfo<T>::table;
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
    t.element = std::make_shared<ValueType>(ValueTypeOf<typename detail::VectorTraits<T>::Element>());
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    t.kind = K::Event;
    t.eventArguments = T::ArgumentTypes();
  } else if constexpr (detail::kIsStruct<T>) {
    t.kind = K::Struct;
    t.structTable = StructInfo<T>::table;
    if (!t.structTable) detail::ThrowUndescribed("struct", typeid(T).name());
    t.typeName = t.structTable->name;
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
    return FieldValue::Of<Ref<Object>>(Ref<Object>(static_cast<Object*>(v.Get())));
  } else if constexpr (detail::SharedTraits<T>::value) {
    return FieldValue::Of<std::shared_ptr<Object>>(std::static_pointer_cast<Object>(v));
  } else if constexpr (detail::VectorTraits<T>::value) {
    using E = typename detail::VectorTraits<T>::Element;
    FieldValue::List list;
    list.reserve(v.size());
    for (const auto& e : v) list.push_back(ToFieldValue<E>(static_cast<const E&>(e)));
    return FieldValue::Of<FieldValue::List>(std::move(list));
  } else if constexpr (std::is_base_of_v<EventBase, T>) {
    return FieldValue::Of<FieldValue::Calls>(v.persistentCalls());
  } else if constexpr (detail::kIsStruct<T>) {
    FieldValue::List list;
    if (auto& table = StructInfo<T>::table)
      for (auto& f : table->fields) list.push_back(f.get(&v));
    return FieldValue::Of<FieldValue::List>(std::move(list));
  } else {
    return FieldValue::Of<T>(v);
  }
}

template <class T>
void FromFieldValue(const FieldValue& fv, T& out) {
  if constexpr (std::is_enum_v<T>) {
    if (auto* i = fv.As<int>()) out = static_cast<T>(*i);
  } else if constexpr (detail::RefTraits<T>::value) {
    using U = typename detail::RefTraits<T>::Element;
    auto* r = fv.As<Ref<Object>>();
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
    for (size_t i = 0; i < table->fields.size() && i < list->size(); ++i) table->fields[i].set(&out, (*list)[i]);
  } else {
    if (auto* x = fv.As<T>()) out = *x;
  }
}

namespace detail {
// The owner a field accessor receives: a component as `const Object*`, a
// struct as itself.
template <class X>
const X* OwnerOf(const void* o) {
  if constexpr (std::is_base_of_v<Object, X>)
    return static_cast<const X*>(static_cast<const Object*>(o));
  else
    return static_cast<const X*>(o);
}
template <class X>
X* OwnerOf(void* o) {
  if constexpr (std::is_base_of_v<Object, X>)
    return static_cast<X*>(static_cast<Object*>(o));
  else
    return static_cast<X*>(o);
}

template <class X, class T, class Owner>
FieldInfo MemberField(std::string name, T Owner::*member) {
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

template <class X, class T, class Setter>
std::function<void(void*, const FieldValue&)> SetterOf(Setter setter) {
  return [setter](void* o, const FieldValue& v) {
    T value{};
    FromFieldValue<T>(v, value);
    std::invoke(setter, *OwnerOf<X>(o), std::move(value));
  };
}

template <class X, class Getter>
using GetterResult = std::remove_cvref_t<std::invoke_result_t<Getter, const X&>>;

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

template <class T>
inline constexpr bool kIsObjectPointer =
    std::is_pointer_v<T> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<T>>>;

template <class A>
inline constexpr bool kIsText = std::is_same_v<std::remove_cvref_t<A>, std::string> ||
                                std::is_same_v<std::remove_cvref_t<A>, std::string_view>;

// What a persistent call can pass.
template <class A>
inline constexpr bool kListenerArgument =
    std::is_arithmetic_v<std::remove_cvref_t<A>> || kIsText<A> || kIsObjectPointer<std::remove_cvref_t<A>>;

template <class Args>
struct ListenerFit : std::false_type {};
template <>
struct ListenerFit<std::tuple<>> : std::true_type {};
template <class A>
struct ListenerFit<std::tuple<A>> : std::bool_constant<kListenerArgument<A>> {};

template <class Args>
struct MessageFit : std::false_type {};
template <>
struct MessageFit<std::tuple<>> : std::true_type {};
template <class A>
struct MessageFit<std::tuple<A>> : std::bool_constant<kIsText<A>> {};

template <class A>
auto FromCallArgument(const CallArgument& arg) {
  using T = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<T, bool>) {
    auto* v = std::get_if<bool>(&arg);
    return v ? *v : false;
  } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
    if (auto* i = std::get_if<int>(&arg)) return static_cast<T>(*i);
    if (auto* f = std::get_if<float>(&arg)) return static_cast<T>(*f);
    return T{};
  } else if constexpr (kIsText<T>) {
    auto* s = std::get_if<std::string>(&arg);
    return s ? *s : std::string();
  } else if constexpr (kIsObjectPointer<T>) {
    using U = std::remove_pointer_t<T>;
    auto* r = std::get_if<Ref<Object>>(&arg);
    return r ? dynamic_cast<U*>(r->Get()) : static_cast<U*>(nullptr);
  } else {
    static_assert(kAlwaysFalse<T>, "a listener method takes bool, an integer, a float, a string or an object pointer");
  }
}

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
    t.kind = ValueType::Kind::Int;
  } else if constexpr (std::is_floating_point_v<T>) {
    t.kind = ValueType::Kind::Float;
  } else {
    t = ValueTypeOf<T>();
  }
  return t;
}

template <class Args, size_t... I>
std::vector<ValueType> ArgumentTypesOf(std::index_sequence<I...>) {
  return {ArgumentTypeOf<std::tuple_element_t<I, Args>>()...};
}

// A script argument as the parameter wants it (held for the call).
template <class A>
auto FromArgumentValue(const FieldValue& v) {
  using T = std::remove_cvref_t<A>;
  if constexpr (kIsText<T>) {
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
    if (auto* f = v.As<float>()) return static_cast<T>(*f);
    auto* i = v.As<int>();
    return i ? static_cast<T>(*i) : T{};
  } else {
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
    return r ? ResultValue(*r) : FieldValue{};
  } else if constexpr (kIsObjectPointer<T>) {
    return FieldValue::Of<Ref<Object>>(Ref<Object>(const_cast<Object*>(static_cast<const Object*>(r))));
  } else if constexpr (kIsText<T>) {
    return FieldValue::Of<std::string>(std::string(r));
  } else if constexpr (std::is_same_v<T, bool>) {
    return FieldValue::Of<bool>(r);
  } else if constexpr (std::is_integral_v<T>) {
    return FieldValue::Of<int>(static_cast<int>(r));
  } else if constexpr (std::is_floating_point_v<T>) {
    return FieldValue::Of<float>(static_cast<float>(r));
  } else {
    return ToFieldValue<T>(r);
  }
}

template <class Args, class X, class M, size_t... I>
FieldValue CallWithValues(const M& method, X& self, const std::vector<FieldValue>& args, std::index_sequence<I...>) {
  static const FieldValue none;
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
    auto* self = dynamic_cast<X*>(&target);
    return self ? CallWithValues<Args>(method, *self, args, std::make_index_sequence<N>{}) : FieldValue{};
  };
  info.returns = !std::is_void_v<typename MethodResult<X, M, Args>::Type>;
  if constexpr (ListenerFit<Args>::value) {
    if constexpr (N == 0) {
      info.invoke = [method](Object& target, const CallArgument&) {
        if (auto* self = dynamic_cast<X*>(&target)) std::invoke(method, *self);
      };
    } else {
      using A = std::tuple_element_t<0, Args>;
      info.param = ParamTypeOf<A>();
      info.invoke = [method](Object& target, const CallArgument& arg) {
        if (auto* self = dynamic_cast<X*>(&target)) std::invoke(method, *self, FromCallArgument<A>(arg));
      };
    }
  }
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
  f.set = [setter](void* o, const FieldValue& v) { std::invoke(setter, *OwnerOf<X>(o), FromArgumentValue<T>(v)); };
  return f;
}

template <class C>
void* CastTo(Object* o) {
  return dynamic_cast<C*>(o);
}

ComponentType& BeginType(const char* name, std::type_index cppType, const std::type_info* base,
                         std::function<std::shared_ptr<Component>()> factory, ObjectCast cast = nullptr);
template <class C>
using DefaultBase = std::conditional_t<std::is_base_of_v<Behaviour, C>, Behaviour, Component>;
}  // namespace detail

// Chained calls describing one type; see the top of the file.
template <class C>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& type) : type_(&type) {}

  // A public data member (of C or of a base).
  template <class T, class Owner>
  ComponentTypeBuilder& Field(std::string name, T Owner::*member) {
    type_->AddField(detail::MemberField<C>(std::move(name), member));
    return *this;
  }
  // A value read and written through calls: member functions, or callables
  // taking (const C&) and (C&, value).
  template <class Getter, class Setter>
  ComponentTypeBuilder& Property(std::string name, Getter getter, Setter setter) {
    type_->AddField(detail::PropertyField<C>(std::move(name), getter, setter));
    return *this;
  }
  // As above, with the setter scripts use when it is not the one loading
  // and copying use (a control's value: set quietly when loaded, with its
  // listeners told when a script sets it).
  template <class Getter, class LoadSetter, class ScriptSetter>
  ComponentTypeBuilder& Property(std::string name, Getter getter, LoadSetter loadSetter, ScriptSetter scriptSetter) {
    FieldInfo f = detail::PropertyField<C>(std::move(name), getter, loadSetter);
    f.scriptSet = detail::SetterOf<C, detail::GetterResult<C, Getter>>(scriptSetter);
    type_->AddField(std::move(f));
    return *this;
  }
  // A value only scripts see (derived or live state templates do not
  // carry): read-only, or with a setter. Besides field types it may be an
  // object pointer (a Reference to scripts).
  template <class Getter>
  ComponentTypeBuilder& ScriptProperty(std::string name, Getter getter) {
    type_->AddScriptProperty(detail::ScriptGetterField<C>(std::move(name), getter));
    return *this;
  }
  template <class Getter, class Setter>
  ComponentTypeBuilder& ScriptProperty(std::string name, Getter getter, Setter setter) {
    type_->AddScriptProperty(detail::ScriptPropertyField<C>(std::move(name), getter, setter));
    return *this;
  }
  // Scripts read the field or script property `name` (registered before)
  // through `getter` instead: the value in use where templates hold the
  // setting (a canvas's scale factor).
  template <class Getter>
  ComponentTypeBuilder& ScriptReads(std::string_view name, Getter getter) {
    FieldInfo* f = type_->FindOwnMember(name);
    if (!f) throw std::logic_error(type_->name() + ": ScriptReads of '" + std::string(name) + "' before it is registered");
    f->scriptGet = detail::ScriptGetterField<C>(f->name, getter).get;
    return *this;
  }
  // A class-level value scripts read, C.name: a function of no arguments.
  template <class Getter>
  ComponentTypeBuilder& StaticScriptProperty(std::string name, Getter getter) {
    type_->AddStaticProperty(detail::StaticField(std::move(name), getter));
    return *this;
  }
  // Members whose arguments or result are the script layer's values (a Lua
  // function, a table, several results): a method taking (C&, ...), a
  // static function C.name(...), a property (read-only without a setter).
  // They follow the
  // script layer's binding rules (lua/class.h); the file holding the
  // description includes lua/engine_view/script_face.h.
  template <class F>
  ComponentTypeBuilder& ScriptMethod(std::string name, F fn) {
    type_->AddScriptExtra(MakeScriptMethod<C>(std::move(name), std::move(fn)));
    return *this;
  }
  template <class F>
  ComponentTypeBuilder& ScriptFunction(std::string name, F fn) {
    type_->AddScriptExtra(MakeScriptFunction<C>(std::move(name), std::move(fn)));
    return *this;
  }
  template <class G>
  ComponentTypeBuilder& ScriptValue(std::string name, G getter) {
    type_->AddScriptExtra(MakeScriptGetter<C>(std::move(name), std::move(getter)));
    return *this;
  }
  template <class G, class S>
  ComponentTypeBuilder& ScriptValue(std::string name, G getter, S setter) {
    type_->AddScriptExtra(MakeScriptGetter<C>(name, std::move(getter)));
    type_->AddScriptExtra(MakeScriptSetter<C>(std::move(name), std::move(setter)));
    return *this;
  }
  // A method: a member function, or a function or (non-generic) callable
  // taking (C&, arguments...). Registering a name again adds an overload.
  template <class M>
  ComponentTypeBuilder& Method(std::string name, M method) {
    type_->AddMethod(detail::MakeMethod<C>(std::move(name), method));
    return *this;
  }
  // A method SendMessage(name, text) reaches as well; it takes nothing or
  // the text.
  template <class M>
  ComponentTypeBuilder& Message(std::string name, M method) {
    using Args = typename detail::MethodArgs<M>::Type;
    static_assert(detail::MessageFit<Args>::value,
                  "a message method takes nothing or one text (std::string_view or std::string)");
    MethodInfo info = detail::MakeMethod<C>(std::move(name), method);
    info.message = true;
    type_->AddMethod(std::move(info));
    return *this;
  }
  // An enum (DefineEnum first) the scripts see as a table of this type's
  // class, C.name.Value.
  template <class E>
  ComponentTypeBuilder& Enum(std::string scriptName) {
    type_->AddEnum({std::move(scriptName), RequireEnum<E>(), false});
    return *this;
  }
  // ... or as a global table named after the enum.
  template <class E>
  ComponentTypeBuilder& GlobalEnum() {
    auto table = RequireEnum<E>();
    type_->AddEnum({table->name, table, true});
    return *this;
  }
  ComponentType& type() const { return *type_; }

 private:
  template <class E>
  static std::shared_ptr<const EnumTable> RequireEnum() {
    static_assert(std::is_enum_v<E>);
    if (!EnumInfo<E>::table) detail::ThrowUndescribed("enum", typeid(E).name());
    return EnumInfo<E>::table;
  }
  ComponentType* type_;
};

// Registers C under C::kTypeName (each class needs its own
// APPCRADLE_OBJECT). Registering again starts the type afresh from its base.
// Throws std::logic_error when the base is not registered or the name is
// taken by another class.
template <class C, class Base = detail::DefaultBase<C>>
ComponentTypeBuilder<C> RegisterComponent() {
  static_assert(std::is_base_of_v<Component, C>, "components derive from Component");
  static_assert(std::is_base_of_v<Base, C> && !std::is_same_v<Base, C>, "Base must be a base class of C");
  std::function<std::shared_ptr<Component>()> factory;
  if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>)
    factory = [] { return std::static_pointer_cast<Component>(std::make_shared<C>()); };
  return ComponentTypeBuilder<C>(
      detail::BeginType(C::kTypeName, typeid(C), &typeid(Base), std::move(factory), &detail::CastTo<C>));
}

template <class S>
class StructBuilder {
 public:
  explicit StructBuilder(StructTable& table) : table_(&table) {}
  template <class T, class Owner>
  StructBuilder& Field(std::string name, T Owner::*member) {
    table_->fields.push_back(detail::MemberField<S>(std::move(name), member));
    return *this;
  }

 private:
  StructTable* table_;
};

// Describes a plain struct for list fields: DefineStruct<Entry>("Entry",
// [](auto& s) { s.Field("key", &Entry::key).Field("obj", &Entry::obj); });
template <class S, class Describe>
void DefineStruct(std::string name, Describe&& describe) {
  static_assert(std::is_default_constructible_v<S>);
  auto table = std::make_shared<StructTable>();
  table->name = std::move(name);
  StructBuilder<S> builder(*table);
  describe(builder);
  StructInfo<S>::table = table;
  table->defaults = ToFieldValue<S>(S{});
}

}  // namespace engine
