#pragma once
// Utility operations of the shell, also offered to the Lua scripts under the
// same names: paths, hashing and encoding, time, numbers, scene-tree lookups.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/scene_object.h"
#include "engine/transform.h"
#include "lua/value.h"

namespace shell {

// A loosely typed script value: nil, boolean, number or text.
using Loose = std::variant<std::monostate, bool, int64_t, double, std::string>;

class Util {
 public:
  // Paths and platform.
  static std::string DataPath();
  static std::string LuaCodePath();
  static std::string AppContentPath();
  static std::string GetRelativePath();
  static std::string CurrentPlatform() { return "android"; }
  static bool IsAndroidPlatform() { return true; }
  static bool CheckEnvironment() { return true; }
  static constexpr bool is32Bit = sizeof(void*) == 4;
  static int CheckRuntimeFile() { return 0; }
  static bool NetAvailable();
  static bool IsWifi();
  static std::string getInfo(std::string_view info);
  static std::optional<std::string> GetParentDir(const std::string& dir, int lv);
  static std::string GetFileText(const std::string& path);

  // Hashing and encoding.
  static std::string md5(std::string_view source);
  // Streams the file; throws std::runtime_error("md5file() fail, error:...").
  static std::string md5file(const std::string& path);
  static std::string sha256(std::string_view data);
  static std::string userIdHash(std::string_view data);
  static std::string base64Encode(std::string_view str);
  static std::optional<std::string> base64Decode(std::string_view str, int inputLength);

  // Time.
  static int64_t GetTime();
  static int64_t GetTimeZoneOffset();
  static std::string FormatTimestampYMDHMSLosAngeles(int64_t timestamp);

  // Numbers and text.
  static int32_t Int(const Loose& o);
  static int64_t Long(const Loose& o);
  static float Float(const Loose& o);
  static int Random(int min, int max);
  static float Random(float min, float max);
  static std::string Uid(std::string_view uid);
  static std::string GetSubscriptsStar(std::string_view ori);

  // Scene tree.
  static engine::SceneObject* Child(engine::SceneObject* node, std::string_view path);
  static engine::SceneObject* Child(engine::Transform* node, std::string_view path);
  static engine::SceneObject* Peer(engine::SceneObject* node, std::string_view path);
  static engine::SceneObject* Peer(engine::Transform* node, std::string_view path);
  static void ClearChild(engine::Transform* transform);
  template <class T>
  static T* Add(engine::SceneObject* node);
  template <class T>
  static T* Get(engine::SceneObject* node, std::string_view path);
  template <class T>
  static T* Get(engine::Transform* node, std::string_view path) {
    return node ? Get<T>(node->sceneObject(), path) : nullptr;
  }

  // Other.
  // "module.func"(args...) in the scripts: its results, or nullopt when no
  // Lua manager is registered (nothing called), the function is missing or
  // it failed (logged).
  static std::optional<std::vector<lua::Value>> CallMethod(std::string_view module, std::string_view func,
                                                           const std::vector<lua::Value>& args = {});
  static void ClearMemory();
  static void CopyText(const std::string& text);
  static void Log(std::string_view str);
  static void LogWarning(std::string_view str);
  static void LogError(std::string_view str);
};

template <class T>
T* Util::Add(engine::SceneObject* node) {
  if (engine::IsNull(node)) return nullptr;
  for (T* existing : node->GetComponents<T>()) engine::Object::DestroyImmediate(existing);
  return node->AddComponent<T>();
}

template <class T>
T* Util::Get(engine::SceneObject* node, std::string_view path) {
  engine::SceneObject* child = Child(node, path);
  return child ? child->GetComponent<T>() : nullptr;
}

}  // namespace shell
