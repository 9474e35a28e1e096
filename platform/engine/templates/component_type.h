#pragma once
// A registered component type's description: its fields, script
// properties, methods and enums, and the registry that finds it by name or
// by C++ class (see component_registry.h for how descriptions are written).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/object.h"
#include "engine/value.h"

namespace engine {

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
  // The one call path, for scripts, persistent listeners and SendMessage
  // alike: the arguments in order, the result (monostate for none) as a
  // field value; an object pointer argument or result is a Reference.
  std::vector<ValueType> params;
  std::function<FieldValue(Object& target, const std::vector<FieldValue>& arguments)> call;
  // Persistent listeners may call it: it takes nothing or one bool,
  // integer, float, string or object pointer (`params`).
  bool listenable = false;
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
  // This type's field or script property of that name (its own, or its
  // copy of an inherited one), for the builder to amend; null when none.
  FieldInfo* FindMember(std::string_view memberName);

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
bool AddPersistentListener(EventBase& event, Object* target, std::string_view method, FieldValue argument = {},
                           bool dynamic = false, std::string* error = nullptr);
// The call AddPersistentListener adds, for an event taking `eventArguments`.
// An int argument is passed to a method that takes a float.
bool MakePersistentCall(const std::vector<ValueType>& eventArguments, Object* target, std::string_view method,
                        FieldValue argument, bool dynamic, PersistentCall* out, std::string* error);

}  // namespace engine
