#include "framework/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/text_case.h"
#include "engine/scene_object.h"

namespace framework {
namespace {
constexpr std::string_view kBundleExtension = ".unity3d";
constexpr int kMaxDependencyDepth = 32;  // a cycle in a broken manifest ends here
}  // namespace

void ResourceManager::SetDataFolder(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  dataFolder_ = std::move(folder);
}

void ResourceManager::Initialize() {
  const std::string path = dataFolder_ + engine::AssetBundleManifest::kBundleName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::string error;
  manifestBundle_ = engine::AssetBundle::LoadFromFile(path, &error);
  if (!manifestBundle_) {
    engine::Log::Error("ResourceManager: " + error);
    return;
  }
  manifest_ = manifestBundle_->LoadAsset<engine::AssetBundleManifest>(engine::AssetBundleManifest::kAssetName);
  if (!manifest_) engine::Log::Error("ResourceManager: " + path + " holds no AssetBundleManifest");
}

std::string ResourceManager::BundleFileName(std::string_view bundleName) {
  std::string name = engine::ToLowerUnicode(bundleName);
  if (name.size() < kBundleExtension.size() ||
      name.compare(name.size() - kBundleExtension.size(), kBundleExtension.size(), kBundleExtension) != 0)
    name += kBundleExtension;
  return name;
}

engine::AssetBundle* ResourceManager::Open(const std::string& fileName, int depth) {
  if (auto it = bundles_.find(fileName); it != bundles_.end()) return it->second.get();
  if (depth > kMaxDependencyDepth) return nullptr;
  // Bundle names come from scripts and manifests: keep them inside the folder.
  if (!engine::IsSafeRelativePath(fileName)) {
    engine::Log::Error("ResourceManager: refused bundle name '" + engine::Log::Value(fileName) + "'");
    return nullptr;
  }
  const std::string path = dataFolder_ + fileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  if (manifest_)
    for (const std::string& dep : manifest_->GetDirectDependencies(fileName)) Open(dep, depth + 1);
  std::string error;
  auto bundle = engine::AssetBundle::LoadFromFile(path, &error);
  if (!bundle) {
    engine::Log::Error("ResourceManager: " + engine::Log::Value(error));
    return nullptr;
  }
  engine::AssetBundle* raw = bundle.get();
  bundles_.emplace(fileName, std::move(bundle));
  return raw;
}

engine::AssetBundle* ResourceManager::GetBundle(std::string_view bundleName) {
  return Open(BundleFileName(bundleName), 0);
}

void ResourceManager::LoadDependencies(std::string_view bundleName) {
  if (!manifest_) return;
  for (const std::string& dep : manifest_->GetDirectDependencies(BundleFileName(bundleName))) Open(dep, 1);
}

bool ResourceManager::IsLoaded(std::string_view bundleName) const {
  return bundles_.count(BundleFileName(bundleName)) > 0;
}

std::shared_ptr<engine::Object> ResourceManager::LoadAsset(std::string_view bundleName, std::string_view assetName,
                                                           std::string_view typeName) {
  engine::AssetBundle* bundle = GetBundle(bundleName);
  return bundle ? bundle->LoadAsset(assetName, typeName) : nullptr;
}

std::shared_ptr<engine::SceneObject> ResourceManager::LoadAsset(std::string_view bundleName,
                                                               std::string_view assetName) {
  return std::dynamic_pointer_cast<engine::SceneObject>(LoadAsset(bundleName, assetName, "SceneObject"));
}

void ResourceManager::UnloadBundle(std::string_view bundleName, bool unloadAllLoadedObjects) {
  auto it = bundles_.find(BundleFileName(bundleName));
  if (it == bundles_.end()) return;
  it->second->Unload(unloadAllLoadedObjects);
  bundles_.erase(it);
}

void ResourceManager::OnDestroy() {
  for (auto& [name, bundle] : bundles_) bundle->Unload(false);
  bundles_.clear();
  if (manifestBundle_) manifestBundle_->Unload(false);
  manifestBundle_.reset();
  manifest_.reset();
}

}  // namespace framework
