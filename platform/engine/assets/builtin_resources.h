#pragma once
// Built-in resources: files below "Resources/" of Package::Current(), named
// by their path below it without extension ("Material/uigrey"), matched
// case-insensitively. Loaded assets are cached by path and type until
// UnloadUnusedAssets finds nobody else holding them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine::BuiltinResources {

// Null when there is no such resource (no log: scripts probe). A resource
// that exists but cannot be made is an error: in `error` when given, logged
// otherwise. "Object" (or "") takes the file's own type.
std::shared_ptr<Object> Load(std::string_view path, std::string_view typeName = "Object", std::string* error = nullptr);
template <class T>
std::shared_ptr<T> Load(std::string_view path) {
  return std::dynamic_pointer_cast<T>(Load(path, T::kTypeName));
}
// Every resource of the type in `folder` and below, sorted by path.
std::vector<std::shared_ptr<Object>> LoadAll(std::string_view folder, std::string_view typeName = "Object");
template <class T>
std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
  std::vector<std::shared_ptr<T>> out;
  for (auto& o : LoadAll(folder, T::kTypeName))
    if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
  return out;
}
// Drops cached resources that only the cache still holds.
void UnloadUnusedAssets();

}  // namespace engine::BuiltinResources
