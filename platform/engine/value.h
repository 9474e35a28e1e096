#pragma once
// The one value vocabulary of fields, methods, events and scripts: what a
// value is (ValueType), the value in one form every type maps to
// (FieldValue), the calls templates wire to events (PersistentCall), and
// the named enums fields use.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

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

// What a field holds, a method takes or gives, or an event passes.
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
  std::vector<ValueType> eventArguments;           // Event: what it passes its listeners

  // For error texts: "an integer", "a reference to a Text", "a list of ...".
  std::string Describe() const;
  // Short, for listener errors: "bool", "int", "float", "string", "Vector2",
  // a reference's object type.
  std::string Name() const;
};

struct PersistentCall;

// A field's value in a form every field type maps to. Enums are ints;
// structs are lists of their fields' values in table order; events are
// their persistent calls.
struct FieldValue {
  using List = std::vector<FieldValue>;
  using Calls = std::vector<PersistentCall>;
  std::variant<std::monostate, bool, int, float, std::string, Vector2, Vector3, Vector4, Quaternion, Color, Ref<Object>,
               std::shared_ptr<Object>, List, Calls>
      value;

  bool IsNone() const { return value.index() == 0; }
  template <class T>
  const T* As() const {
    return std::get_if<T>(&value);
  }
  // Defined below, once PersistentCall is complete (a list of them is one of
  // the values).
  template <class T>
  static FieldValue Of(T v);
};

// A registered method called with a persistent call's argument (none: a
// value that holds nothing).
using MethodInvoker = std::function<void(Object& target, const FieldValue& argument)>;

// A listener a template wires to an event: a method of the target, called
// with a constant or with the event's own first argument ("dynamic").
struct PersistentCall {
  Ref<Object> target;  // a SceneObject or a component
  std::string methodName;
  MethodInvoker invoke;
  FieldValue argument;                // the constant argument (none: takes nothing)
  bool dynamic = false;               // passes the event's first argument instead
  std::shared_ptr<Object> keepAlive;  // an asset given as argument stays loaded
};

template <class T>
FieldValue FieldValue::Of(T v) {
  FieldValue f;
  f.value.template emplace<T>(std::move(v));
  return f;
}

// Passes every object reference in `value` (references, persistent call
// targets and object arguments) through `remap`.
void RemapReferences(FieldValue& value, const std::function<Object*(Object*)>& remap);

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

}  // namespace engine
