/*
 * Opens asset bundle files on demand and hands out assets from them. Calls that take a bundle name
 * turn it into a file name with BundleFileName, which is also the key in bundles_. Open and
 * OpenDependencies call each other down the manifest's dependency graph, sharing one Opening per
 * request to stop cycles and repeats. SetDataFolder and then Initialize have to come first, since
 * the manifest and the bundles are both located from dataFolder_. A bundle that fails to open
 * comes back as null, and a later request tries it again.
 */
#include "framework/resource_manager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/text_case.h"

namespace framework {
namespace {
constexpr std::string_view kBundleExtension = ".unity3d";
constexpr size_t kMaxDependencyDepth = 32;  // a chain of bundles, each depending on the next
}  // namespace

// One load with its dependencies: each bundle is tried once, and the chain of
// bundles being opened shows a cycle the moment it closes.
struct ResourceManager::Opening {
  std::vector<std::string> chain;
  std::set<std::string, std::less<>> tried;
  bool cycleReported = false;  // one line per load, however many cycles the manifest has
};

void ResourceManager::SetDataFolder(std::string folder) {
  // "data" becomes "data/"; an empty folder stays empty, which makes bundle paths relative to the
  // working directory.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  dataFolder_ = std::move(folder);
}

void ResourceManager::Initialize() {
  const std::string path = dataFolder_ + engine::AssetBundleManifest::kBundleName;
  std::error_code ec;
  // A missing manifest is no error, and the error_code overload turns a failed lookup into false
  // instead of an exception.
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
  // Lower case comes first so that the ending matches in any case: "Panels.Unity3D" becomes
  // "panels.unity3d" without a second ending. The size test keeps the subtraction from wrapping on
  // names shorter than the ending.
  std::string name = engine::ToLowerUnicode(bundleName);
  if (name.size() < kBundleExtension.size() ||
      name.compare(name.size() - kBundleExtension.size(), kBundleExtension.size(), kBundleExtension) != 0)
    name += kBundleExtension;
  return name;
}

engine::AssetBundle* ResourceManager::Open(const std::string& fileName, Opening& opening) {
  if (auto it = bundles_.find(fileName); it != bundles_.end()) return it->second.get();
  // Tested before tried, because every bundle on the chain is in tried as well and would otherwise
  // end silently below. With a depending on b and b on a, the chain is a, b when a comes up again,
  // and the line reads a -> b -> a.
  if (auto at = std::find(opening.chain.begin(), opening.chain.end(), fileName); at != opening.chain.end()) {
    if (opening.cycleReported) return nullptr;
    opening.cycleReported = true;
    std::string cycle;
    for (; at != opening.chain.end(); ++at) cycle += *at + " -> ";
    engine::Log::Error(
        engine::Log::Value("ResourceManager: bundles depend on each other in a cycle: " + cycle + fileName));
    return nullptr;
  }
  if (!opening.tried.insert(fileName).second) return nullptr;  // failed earlier in this load
  // The requested bundle arrives with an empty chain and its direct dependencies with one entry,
  // so 32 levels below it pass and the 33rd, with 33 entries, is refused.
  if (opening.chain.size() > kMaxDependencyDepth) {
    engine::Log::Error(engine::Log::Value("ResourceManager: the dependencies of '" + opening.chain.front() +
                                          "' nest deeper than " + std::to_string(kMaxDependencyDepth) + " bundles"));
    return nullptr;
  }
  // Bundle names come from scripts and manifests: keep them inside the folder.
  if (!engine::IsSafeRelativePath(fileName)) {
    engine::Log::Error("ResourceManager: refused bundle name '" + engine::Log::Value(fileName) + "'");
    return nullptr;
  }
  const std::string path = dataFolder_ + fileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  OpenDependencies(fileName, opening);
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

void ResourceManager::OpenDependencies(const std::string& fileName, Opening& opening) {
  if (!manifest_) return;
  opening.chain.push_back(fileName);
  // The results are ignored: a dependency that cannot be opened does not keep the bundle itself
  // from opening.
  for (const std::string& dep : manifest_->GetDirectDependencies(fileName)) Open(dep, opening);
  opening.chain.pop_back();
}

engine::AssetBundle* ResourceManager::GetBundle(std::string_view bundleName) {
  Opening opening;
  return Open(BundleFileName(bundleName), opening);
}

void ResourceManager::LoadDependencies(std::string_view bundleName) {
  Opening opening;
  const std::string fileName = BundleFileName(bundleName);
  opening.tried.insert(fileName);  // the bundle itself arrives from elsewhere
  OpenDependencies(fileName, opening);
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
  // An asset of another type also ends as null here.
  return std::dynamic_pointer_cast<engine::SceneObject>(LoadAsset(bundleName, assetName, "SceneObject"));
}

void ResourceManager::UnloadBundle(std::string_view bundleName, bool unloadAllLoadedObjects) {
  auto it = bundles_.find(BundleFileName(bundleName));
  if (it == bundles_.end()) return;
  // Dependencies opened for this bundle stay open; the next GetBundle for the name reads the file
  // again.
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
