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
//       .Property("isOn", &T::isOn, &T::SetIsOnQuietly, &T::SetIsOn)  // loads quietly, scripts notify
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
//
// The parts: value.h (values), value_conversions.h (C++
// values to and from them), component_type.h (the descriptions and the
// registry), member_traits.h (what the builder makes of a member); this
// header is the builder, and the one descriptions include.
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/component.h"
#include "engine/templates/component_type.h"
#include "engine/templates/member_traits.h"
#include "engine/value_conversions.h"
#include "engine/value.h"

namespace engine {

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
  // Scripts read the field or script property `name` (registered before,
  // here or by a base) through `getter` instead: the value in use where
  // templates hold the setting (a canvas's scale factor, a fitted size).
  template <class Getter>
  ComponentTypeBuilder& ScriptReads(std::string_view name, Getter getter) {
    FieldInfo* f = type_->FindMember(name);
    if (!f)
      throw std::logic_error(type_->name() + ": ScriptReads of '" + std::string(name) + "' before it is registered");
    f->scriptGet = detail::ScriptGetterField<C>(f->name, getter).get;
    f->declaredBy = type_;  // an inherited one now differs here: this type's class carries it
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
    factory = [] {
      auto made = std::make_shared<C>();
      if constexpr (std::is_base_of_v<Behaviour, C>) made->DeclareFrameHooks(Behaviour::FrameHooksOf<C>());
      return std::static_pointer_cast<Component>(std::move(made));
    };
  return ComponentTypeBuilder<C>(
      detail::BeginType(C::kTypeName, typeid(C), &typeid(Base), std::move(factory), &detail::CastTo<C>));
}

// More members for a type registered before, from a layer above the one
// that registered it: the script layer's methods taking Lua functions on
// a UI control. Throws std::logic_error when C is not registered yet.
template <class C>
ComponentTypeBuilder<C> AmendComponent() {
  return ComponentTypeBuilder<C>(detail::AmendType(C::kTypeName, typeid(C)));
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
