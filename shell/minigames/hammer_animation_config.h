#pragma once
// The high striker's thresholds: a data asset, a ".json" file that object
// templates name by resource path or bundle asset name (packed like any
// text, it reads as thresholds where a field asks for them):
//   {"levelConfig": [100, 200, 300]}     scores in ascending order
#include <string>
#include <vector>

#include "engine/object.h"

namespace shell {

class HammerAnimationConfig : public engine::Object {
 public:
  static constexpr const char* kTypeName = "HammerAnimationConfig";
  const char* GetTypeName() const override { return kTypeName; }
  bool IsA(std::string_view typeName) const override { return typeName == kTypeName || Object::IsA(typeName); }

  using Object::Object;
  std::vector<int> levelConfig;
};

// Registers the asset type (its reader says what is wrong and where).
void RegisterHammerAnimationConfig();

}  // namespace shell
