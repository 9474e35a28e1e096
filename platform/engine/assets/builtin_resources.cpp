/*
 * Loads assets by path from the Resources/ folder of the current package and shares them through a
 * cache. Each public load takes the lock, follows a change of package, looks the path up in a
 * case-insensitive index and makes the files that can give the wanted type. While a factory runs,
 * an AssetSource leads its requests for other assets back into the same state, on the same thread.
 * Cached assets stay until UnloadUnusedAssets finds that nobody else holds them or the package
 * changes.
 */
#include "engine/assets/builtin_resources.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "engine/ascii.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/package.h"
#include "engine/log.h"

namespace engine::BuiltinResources {
namespace {

constexpr std::string_view kFolder = "Resources/";

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

// "ui/btn.png" becomes "ui/btn". A dot in a folder name or at the start of the file name does not
// count, so "a.b/c" and "ui/.x" stay whole.
std::string WithoutExtension(std::string_view s) {
  size_t slash = s.rfind('/');
  size_t dot = s.rfind('.');
  size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  if (dot == std::string_view::npos || dot <= base) return std::string(s);
  return std::string(s.substr(0, dot));
}

// Asking for nothing or for the root Object type accepts whatever the file gives by default.
bool IsAnyType(std::string_view t) { return t.empty() || t == Object::kTypeName; }

struct Entry {
  std::string entry;  // full package entry name
  std::string path;   // below Resources/, without extension
};

struct State {
  // Recursive because a factory running under the lock can call Load again through its
  // ResourceSource.
  std::recursive_mutex mutex;
  std::shared_ptr<Package> package;
  // Several files can share a key: "ui/btn.png" and "ui/btn.json" both answer to "ui/btn", as do
  // paths differing only in case.
  std::map<std::string, std::vector<Entry>> index;                               // lower-cased path -> files
  // The type is part of the key because one image can be loaded both as a Texture and as a Sprite,
  // which are separate objects.
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Object>> cache;  // (entry, type)
  // Keys whose factory is running now; meeting one again means a cycle.
  std::set<std::pair<std::string, std::string>> making;

  // Follows Package::Current(): a new package starts a new index and cache.
  bool Sync() {
    auto current = Package::CurrentShared();
    if (current != package) {
      package = std::move(current);
      // Index and cache describe one package, so both go together. Assets still held by callers
      // live on, but later loads make new ones.
      index.clear();
      cache.clear();
      if (package)
        for (auto& name : package->List(kFolder)) {
          if (DefaultAssetTypeForFile(name).empty()) continue;  // side files and unknown kinds
          std::string path = WithoutExtension(std::string_view(name).substr(kFolder.size()));
          index[Lower(path)].push_back({name, path});
        }
    }
    return package != nullptr;
  }

  std::shared_ptr<Object> Make(const Entry& e, const std::string& type, std::string* error);
};

State& S() {
  static auto* state = new State();  // assets may be released during static shut-down
  return *state;
}

// Picks the type to make from a file, or "" when the file cannot give the wanted one. For a .png,
// "Sprite" is taken as asked, while "AudioClip" is registered but does not read the extension and
// gives "". An unregistered name such as a base class yields the file's default type, which the
// caller must then test with IsA.
std::string MakeType(const Entry& e, std::string_view typeName) {
  std::string own = DefaultAssetTypeForFile(e.entry);
  if (IsAnyType(typeName)) return own;
  if (AssetTypeReadsFile(typeName, e.entry)) return std::string(typeName);
  if (!AssetExtensions(typeName)) return own;  // a base type: checked after making
  return {};
}

// Lives on the stack in State::Make while a factory runs. Its methods touch the state without
// locking where the lock is already held by the Load or LoadAll further up the stack.
class ResourceSource : public AssetSource {
 public:
  explicit ResourceSource(const Entry& e) : entry_(e) {}
  std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view typeName) override {
    return Load(name, typeName);
  }
  // Goes through the same cache, so a sprite's texture is the object that a direct load of that
  // file as a Texture returns.
  std::shared_ptr<Object> LoadThisAs(std::string_view typeName) override {
    std::string type = MakeType(entry_, typeName);
    if (type.empty()) return nullptr;
    std::string ignored;  // the caller reports its own failure
    return S().Make(entry_, type, &ignored);
  }
  std::optional<std::string> ReadSideFile(std::string_view extension) override {
    auto& s = S();
    std::string side = entry_.entry + "." + std::string(extension);
    if (!s.package || !s.package->Exists(side)) return std::nullopt;
    return s.package->Read(side);
  }

 private:
  Entry entry_;
};

// Errors go to the caller or to the log, not both.
void Report(std::string* error, const std::string& text) {
  if (error) *error = text;
  else Log::Error(text);
}

// Gives the cached asset or makes it. An asset that was destroyed while cached counts as absent
// and is replaced.
std::shared_ptr<Object> State::Make(const Entry& e, const std::string& type, std::string* error) {
  auto key = std::make_pair(e.entry, type);
  if (auto it = cache.find(key); it != cache.end() && !it->second->IsDestroyed()) return it->second;
  std::string prefix = "Resources '" + e.path + "' (" + e.entry + "): ";
  // An asset that names itself, directly or through others, would recurse without end. The key
  // includes the type, so a sprite asking for its own file as a Texture is not a cycle.
  if (!making.insert(key).second) {
    Report(error, prefix + "refers to itself while loading as " + type);
    return nullptr;
  }
  // A nested load can run Sync and switch to another package. This reference keeps the one being
  // read alive until the factory is done.
  auto keepPackage = package;
  std::string why;
  std::shared_ptr<Object> asset;
  if (auto bytes = keepPackage->Read(e.entry, &why)) {
    ResourceSource source(e);
    AssetSource::Scope scope(&source);
    asset = CreateAsset(type, AssetNameFromFile(e.entry), *bytes, &why);
  }
  // Removed on failure too, so a later load tries the file again instead of reporting a cycle.
  making.erase(key);
  if (!asset) {
    Report(error, prefix + why);
    return nullptr;
  }
  // If the package changed meanwhile, the asset still goes to the caller, but caching it would mix
  // the old package into the new one's cache.
  if (package == keepPackage) cache[key] = asset;
  return asset;
}

// Files answering to `path`, the exactly spelled ones first.
std::vector<Entry> Candidates(State& s, std::string_view path) {
  std::string p(path);
  while (!p.empty() && p.front() == '/') p.erase(p.begin());
  auto it = s.index.find(Lower(p));
  if (it == s.index.end()) return {};
  // A copy, because a factory run for one of these entries may lead to Sync rebuilding the index.
  std::vector<Entry> out = it->second;
  // With "UI/Btn" and "ui/btn" both present, asking for "ui/btn" tries that one first; the other
  // stays as a fallback.
  std::stable_partition(out.begin(), out.end(), [&](const Entry& e) { return e.path == p; });
  return out;
}

}  // namespace

// Files that cannot give the type are skipped, but the first one that fails to load ends the
// search with null. A path with no match, or no package at all, gives null and leaves `error` as
// it was.
std::shared_ptr<Object> Load(std::string_view path, std::string_view typeName, std::string* error) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  if (!s.Sync()) return nullptr;
  for (const Entry& e : Candidates(s, path)) {
    std::string type = MakeType(e, typeName);
    if (type.empty()) continue;
    auto asset = s.Make(e, type, error);
    if (!asset) return nullptr;
    if (IsAnyType(typeName) || asset->IsA(typeName)) return asset;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Object>> LoadAll(std::string_view folder, std::string_view typeName) {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  std::vector<std::shared_ptr<Object>> out;
  if (!s.Sync()) return out;
  std::string prefix = Lower(folder);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  // The slash keeps "ui" from also matching "uikit/x". Subfolders are included, and an empty
  // folder name matches everything.
  if (!prefix.empty()) prefix += '/';
  // Collected before anything is made, since making an asset can change the index under a running
  // loop.
  std::vector<Entry> entries;
  for (auto& [key, list] : s.index)
    if (key.compare(0, prefix.size(), prefix) == 0) entries.insert(entries.end(), list.begin(), list.end());
  for (const Entry& e : entries) {
    std::string type = MakeType(e, typeName);
    if (type.empty()) continue;
    // A failed file is logged and left out, so one bad asset does not stop the rest.
    if (auto asset = s.Make(e, type, nullptr); asset && (IsAnyType(typeName) || asset->IsA(typeName)))
      out.push_back(std::move(asset));
  }
  return out;
}

void UnloadUnusedAssets() {
  auto& s = S();
  std::lock_guard lock(s.mutex);
  // Freeing a sprite can leave its texture unused: repeat until nothing changes.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto it = s.cache.begin(); it != s.cache.end();) {
      // A count of 1 means the cache is the only owner. Destroyed assets go even when others still
      // hold them.
      if (it->second.use_count() == 1 || it->second->IsDestroyed()) {
        it = s.cache.erase(it);
        changed = true;
      } else {
        ++it;
      }
    }
  }
  AssetBundle::ReleaseUnusedAssets();
}

}  // namespace engine::BuiltinResources
