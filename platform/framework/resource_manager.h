#pragma once
// Object templates from asset bundles in the data folder. Each bundle file is
// opened once, its dependencies (from the manifest) first, and kept open by
// file name. A cycle of dependencies is one error line; its bundles still open.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/asset_bundle.h"
#include "framework/manager_base.h"

namespace engine {
class SceneObject;
}

namespace framework {

class ResourceManager : public Manager {
  APPCRADLE_OBJECT(ResourceManager, Manager)

 public:
  // The folder holding the bundles ("StreamingAssets" among them), with a
  // trailing "/". Set by the application before Initialize.
  void SetDataFolder(std::string folder);
  const std::string& dataFolder() const { return dataFolder_; }

  // Loads the manifest bundle "StreamingAssets" when the data folder has it;
  // without it, bundles open without dependencies.
  void Initialize();
  engine::AssetBundleManifest* manifest() const { return manifest_.get(); }

  // "Panels" -> "panels.unity3d"; names already ending so are kept.
  static std::string BundleFileName(std::string_view bundleName);

  // The object template `assetName` of the bundle, or null when the bundle
  // file is missing (nothing cached then) or lacks the asset.
  std::shared_ptr<engine::SceneObject> LoadAsset(std::string_view bundleName, std::string_view assetName);
  // Any asset type by name.
  std::shared_ptr<engine::Object> LoadAsset(std::string_view bundleName, std::string_view assetName,
                                            std::string_view typeName);
  // The open bundle, opening it (and its dependencies) on first use.
  engine::AssetBundle* GetBundle(std::string_view bundleName);
  bool IsLoaded(std::string_view bundleName) const;
  // Opens the bundles the manifest records for `bundleName` (and theirs),
  // for a bundle that arrives from elsewhere (a download) and needs them.
  void LoadDependencies(std::string_view bundleName);
  void UnloadBundle(std::string_view bundleName, bool unloadAllLoadedObjects = false);

  void OnDestroy() override;

 private:
  struct Opening;
  engine::AssetBundle* Open(const std::string& fileName, Opening& opening);
  void OpenDependencies(const std::string& fileName, Opening& opening);

  std::string dataFolder_;
  std::shared_ptr<engine::AssetBundle> manifestBundle_;
  std::shared_ptr<engine::AssetBundleManifest> manifest_;
  std::map<std::string, std::shared_ptr<engine::AssetBundle>, std::less<>> bundles_;
};

}  // namespace framework
