#pragma once
// Named object references set up in an object template for the scripts,
// in order; entries with `arr` are elements of a list under their key.
// Indices are 0-based; out of range reads as null / false.
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace shell {

class LuaFields : public engine::Behaviour {
  APPCRADLE_OBJECT(LuaFields, engine::Behaviour)

 public:
  enum class FieldType { SceneObject = 0, Transform = 1, Text = 100, Image = 101, Button = 102, Slider = 103 };
  struct Entry {
    FieldType type = FieldType::SceneObject;
    engine::Ref<engine::Object> obj;
    std::string key;
    bool arr = false;
  };
  std::vector<Entry> fields;

  int Length() const { return static_cast<int>(fields.size()); }
  engine::Object* GetObj(int i) const;
  // The key, or the name of the object (of a component: its scene object) when the key is empty.
  std::optional<std::string> GetKey(int i) const;
  bool IsArr(int i) const;
};

// A class name for the scripts; the shell does not read it.
class LuaClassName : public engine::Behaviour {
  APPCRADLE_OBJECT(LuaClassName, engine::Behaviour)

 public:
  std::string ClassName;
};

}  // namespace shell
