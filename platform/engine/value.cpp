/*
 * Looks up enum names and values, words value types for messages, and rewrites the object
 * references inside a value. RemapReferences walks a FieldValue recursively, so references nested
 * in lists, structs and persistent calls are reached as well.
 */
#include "engine/value.h"

namespace engine {

// Searches in table order, so the first of two names with the same value wins. The pointer refers
// into the table and lives no longer than it.
const std::string* EnumTable::NameOf(int value) const {
  for (auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int* EnumTable::ValueOf(std::string_view valueName) const {
  for (auto& [n, v] : values)
    if (n == valueName) return &v;
  return nullptr;
}

std::string ValueType::Describe() const {
  switch (kind) {
    case Kind::Bool: return "a boolean";
    case Kind::Int: return "an integer";
    case Kind::Float: return "a number";
    case Kind::String: return "a string";
    case Kind::Vector2: return "a Vector2 [x, y]";
    case Kind::Vector3: return "a Vector3 [x, y, z]";
    case Kind::Vector4: return "a Vector4 [x, y, z, w]";
    case Kind::Quaternion: return "a rotation (Euler degrees [x, y, z] or a quaternion [x, y, z, w])";
    case Kind::Color: return "a Color [r, g, b, a] or \"#RRGGBBAA\"";
    case Kind::Enum: return "a " + typeName + " name";
    case Kind::Reference: return "a reference to a " + typeName + " ({\"ref\": path})";
    case Kind::Asset: return "a " + typeName + " asset ({\"resource\": path} or {\"asset\": name})";
    case Kind::List: return "a list";
    case Kind::Struct: return "a " + typeName + " object";
    case Kind::Event: return "a list of listeners";
  }
  // Reached only by a kind outside the enumerators, since the switch has no default.
  return "?";
}

std::string ValueType::Name() const {
  switch (kind) {
    case Kind::Bool: return "bool";
    case Kind::Int: return "int";
    case Kind::Float: return "float";
    case Kind::String: return "string";
    case Kind::Vector2: return "Vector2";
    case Kind::Reference: return typeName.empty() ? "Object" : typeName;
    // Kinds without a type name, such as Vector3 or a list, fall back to the longer Describe()
    // text.
    default: return typeName.empty() ? Describe() : typeName;
  }
}

void RemapReferences(FieldValue& value, const std::function<Object*(Object*)>& remap) {
  if (auto* r = std::get_if<Ref<Object>>(&value.value)) {
    // Empty references are skipped, so remap never receives null; a null it returns clears the
    // reference.
    if (Object* o = r->Get()) r->Reset(remap(o));
  } else if (auto* list = std::get_if<FieldValue::List>(&value.value)) {
    for (auto& e : *list) RemapReferences(e, remap);
  } else if (auto* calls = std::get_if<FieldValue::Calls>(&value.value)) {
    for (auto& call : *calls) {
      if (Object* t = call.target.Get()) call.target.Reset(remap(t));
      // The constant argument may itself hold a reference. The call's invoke and keepAlive stay as
      // they are.
      RemapReferences(call.argument, remap);
    }
  }
}

}  // namespace engine
