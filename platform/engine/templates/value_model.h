#pragma once
// The values of component fields as templates, copies and scripts see
// them: what a field holds (ValueType), its value in one form every field
// type maps to (FieldValue), and the named enums fields use.
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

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
