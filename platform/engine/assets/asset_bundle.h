#pragma once
// Asset bundles: zip archives holding a small index and the asset files.
//
// The index is the entry "bundle_index.json":
//   {"format": 1, "bundle": "ui.unity3d", "dependencies": ["common.unity3d"],
//    "assets": [{"name": "LoginPanel.prefab", "entry": "LoginPanel.prefab", "type": "SceneObject"}, ...]}
// Entries without an asset record are plain files (a sprite's side file).
//
// A bundle stays loaded, and its name taken, until Unload: a second bundle
// with the same name is refused meanwhile. Asset names match
// case-insensitively, with or without extension, by full name or by file
// name. Loaded assets are cached per bundle.
//
// Errors: operations taking `std::string* error` fill it when given and log
// the same line as an error when not. A missing asset is no error.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/asset_types.h"
#include "engine/object.h"

namespace engine {

class AssetBundle : public Object {
  APPCRADLE_OBJECT(AssetBundle, Object)
  struct Token {};

 public:
  static constexpr const char* kIndexEntry = "bundle_index.json";

  static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string* error = nullptr);

  // Null when no asset of that name can be made as `typeName` ("Object" or
  // "" for the asset's own type), or once the bundle is unloaded.
  std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view typeName, std::string* error = nullptr);
  template <class T>
  std::shared_ptr<T> LoadAsset(std::string_view name) {
    return std::dynamic_pointer_cast<T>(LoadAsset(name, T::kTypeName));
  }
  // Every asset that can be made as `typeName`, in index order.
  std::vector<std::shared_ptr<Object>> LoadAllAssets(std::string_view typeName = "Object");

  // Asset names, lower-cased like the engine reports them, in index order.
  std::vector<std::string> GetAllAssetNames() const;
  bool Contains(std::string_view name) const;
  const std::vector<std::string>& dependencies() const;
  // The file it was loaded from ("" from memory).
  const std::string& path() const;
  bool isLoaded() const;

  // Frees the bundle and its name. With `unloadAllLoadedObjects` the assets
  // loaded from it are destroyed too; otherwise their holders keep them.
  void Unload(bool unloadAllLoadedObjects);

  static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
  // The loaded bundle of that name (exact), or null.
  static AssetBundle* FindLoaded(std::string_view bundleName);
  static void UnloadAllAssetBundles(bool unloadAllObjects);
  // Drops cached assets of every loaded bundle that nobody else holds
  // (BuiltinResources::UnloadUnusedAssets calls it); a later load makes them anew.
  static void ReleaseUnusedAssets();

  struct Impl;
  AssetBundle(Token, std::unique_ptr<Impl> impl);
  ~AssetBundle() override;

 protected:
  bool OnDestroyObject() override;

 private:
  static std::shared_ptr<AssetBundle> Load(std::unique_ptr<Impl> impl, std::string* error);
  std::unique_ptr<Impl> impl_;
};

class AssetBundleManifest : public Object {
  APPCRADLE_OBJECT(AssetBundleManifest, Object)
 public:
  static constexpr const char* kBundleName = "StreamingAssets";
  static constexpr const char* kAssetName = "AssetBundleManifest";

  struct BundleInfo {
    std::vector<std::string> dependencies;  // direct
    std::string hash;
  };
  using Bundles = std::map<std::string, BundleInfo>;

  AssetBundleManifest(std::string name, Bundles bundles) : Object(std::move(name)), bundles_(std::move(bundles)) {}
  // JSON: {"bundles": {"ui.unity3d": {"hash": "...", "dependencies": ["common.unity3d"]}, ...}}
  static std::shared_ptr<AssetBundleManifest> FromJson(std::string name, std::string_view json, std::string* error);
  static std::string ToJson(const Bundles& bundles);

  std::vector<std::string> GetAllAssetBundles() const;  // sorted
  // Transitive, nearest first, each once, never the bundle itself.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
  // A cycle of dependencies ("a", "b", "a"; a bundle depending on itself is
  // "a", "a"), or nothing when there is none.
  static std::vector<std::string> FindCycle(const Bundles& bundles);
  // 32 zeros for a bundle the manifest does not list, like the engine.
  std::string GetAssetBundleHash(std::string_view bundle) const;
  const Bundles& bundles() const { return bundles_; }

 private:
  Bundles bundles_;
};

// Builds a bundle archive (tests, the packing tool).
class AssetBundleWriter {
 public:
  explicit AssetBundleWriter(std::string bundleName);

  // An asset of `typeName` stored under the entry `name` (relative, "/").
  bool AddAsset(const std::string& name, const std::string& typeName, std::string bytes, std::string* error = nullptr);
  // A file: an asset of the default type of its extension, or a plain
  // entry when no type reads it (side files). Replaces an earlier entry.
  bool AddFile(const std::string& entryName, std::string bytes, std::string* error = nullptr);
  void SetDependencies(std::vector<std::string> bundles) { dependencies_ = std::move(bundles); }

  const std::string& bundleName() const { return bundleName_; }
  // MD5 (hex) over the index and every entry: changes whenever the content does.
  std::string ContentHash() const;

  std::optional<std::string> ToBytes(std::string* error = nullptr) const;
  // Written through a temporary file and renamed, so readers never see half a bundle.
  bool WriteTo(const std::string& path, std::string* error = nullptr) const;

  // The manifest bundle ("StreamingAssets" holding "AssetBundleManifest").
  static AssetBundleWriter ForManifest(const AssetBundleManifest::Bundles& bundles,
                                       std::string bundleName = AssetBundleManifest::kBundleName);

 private:
  struct Asset {
    std::string name, type;
  };
  std::string IndexJson() const;
  std::string bundleName_;
  std::vector<std::string> dependencies_;
  std::vector<Asset> assets_;
  std::map<std::string, std::string> entries_;
};

}  // namespace engine
