/*
 * Opens a zip archive as a named bundle, turns its JSON index into records and makes assets from
 * its entries on request. Both ways of opening end in Load, which puts the bundle in a
 * process-wide list that owns it until Unload. A request runs through Match for the candidate
 * records, MakeType for the type to build and Make for the object, cached by entry and type. While
 * an asset is made, a BundleSource lets its loader reach this bundle and its loaded dependencies.
 * Asset loading takes the bundle's own recursive mutex; the list has a global one.
 */
#include "engine/assets/asset_bundle.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/ascii.h"
#include "engine/assets/package.h"
#include "engine/assets/zip_archive.h"
#include "engine/log.h"

namespace engine {
namespace {

std::string Lower(std::string_view s) { return ToLowerAscii(s); }

// Drops the extension of the last path part only: "ui/icon.png" gives "ui/icon", while "v1.2/icon"
// and "ui/.hidden" stay whole. Without a slash, slash + 1 wraps to 0, which the dot == 0 test
// already covers.
std::string WithoutExtension(const std::string& s) {
  size_t slash = s.rfind('/');
  size_t dot = s.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 || dot == slash + 1) return s;
  return s.substr(0, dot);
}

std::string FileName(const std::string& s) {
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Names in these texts come from the bundle's index: control characters in
// them are escaped, so that the error stays one line.
void Report(std::string* error, const std::string& text) {
  std::string line = Log::Value(text, std::string::npos);
  // A caller that passes no error string gets the text in the log instead.
  if (error) *error = std::move(line);
  else Log::Error(line);
}

bool IsAnyType(std::string_view typeName) { return typeName.empty() || typeName == Object::kTypeName; }

std::mutex g_loadedMutex;
std::vector<std::shared_ptr<AssetBundle>>& Loaded() {
  // The list itself is never deleted, so static destruction at exit does not destroy bundles.
  static auto* loaded = new std::vector<std::shared_ptr<AssetBundle>>();  // bundles live until Unload
  return *loaded;
}

}  // namespace

struct AssetBundle::Impl {
  struct Record {
    std::string name, entry, type;
    // Match keys, worked out once in Load. "UI/Icon.png" gives "ui/icon.png", "ui/icon",
    // "icon.png" and "icon".
    std::string lowerName, lowerNameNoExt, lowerFile, lowerFileNoExt;
  };

  std::string path;
  std::unique_ptr<zipio::ZipReader> zip;
  std::string bundleName;
  std::vector<std::string> dependencies;
  std::vector<Record> records;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Object>> cache;  // (entry, type)
  // Keys now being made; meeting one again means an asset needs itself.
  std::set<std::pair<std::string, std::string>> making;
  bool loaded = true;
  // Recursive because a loader run by Make can ask the same bundle for another asset on the same
  // thread.
  std::recursive_mutex mutex;

  std::string Label() const { return path.empty() ? "AssetBundle (from memory)" : "AssetBundle '" + path + "'"; }

  // Records answering to `name`, best match first.
  std::vector<const Record*> Match(std::string_view name) const {
    std::string n = Lower(name);
    std::vector<const Record*> out;
    auto pass = [&](auto field) {
      for (auto& r : records)
        if (r.*field == n && std::find(out.begin(), out.end(), &r) == out.end()) out.push_back(&r);
    };
    // Full names win over bare file names, and index order decides within a pass. With
    // "ui/icon.png" and "icon.png" in the bundle, "icon" finds the second in the second pass and
    // the first only in the last.
    pass(&Record::lowerName);
    pass(&Record::lowerNameNoExt);
    pass(&Record::lowerFile);
    pass(&Record::lowerFileNoExt);
    return out;
  }

  // The type to make a record as when `typeName` is asked for; "" when it cannot be.
  static std::string MakeType(const Record& r, std::string_view typeName) {
    if (IsAnyType(typeName) || typeName == r.type) return r.type;
    if (AssetTypeReadsFile(typeName, r.entry)) return std::string(typeName);
    if (!AssetExtensions(typeName)) return r.type;  // a base type ("TextureBase"): checked after making
    // A type that reads files, but not this one: callers take the empty string as a sign to skip
    // the record.
    return {};
  }

  std::shared_ptr<Object> Make(AssetBundle* self, const Record& r, const std::string& type, std::string* error);
};

namespace {

// Lives on Make's stack for one CreateAsset call and only borrows the bundle and the record, so
// nothing may keep it longer.
class BundleSource : public AssetSource {
 public:
  BundleSource(AssetBundle* bundle, AssetBundle::Impl* impl, const AssetBundle::Impl::Record& record)
      : bundle_(bundle), impl_(impl), record_(record) {}

  std::shared_ptr<Object> LoadAsset(std::string_view name, std::string_view typeName) override {
    if (auto asset = bundle_->LoadAsset(name, typeName)) return asset;
    // Dependencies are tried in index order, and those not loaded are passed over. Their own
    // dependencies are not searched here.
    for (auto& dependency : impl_->dependencies)
      if (auto* other = AssetBundle::FindLoaded(dependency))
        if (auto asset = other->LoadAsset(name, typeName)) return asset;
    return nullptr;
  }
  std::shared_ptr<Object> LoadThisAs(std::string_view typeName) override {
    // Makes a second object from the same entry under another type. Asking for the type already
    // being made meets its key in the making set and gives null.
    std::string type = AssetBundle::Impl::MakeType(record_, typeName);
    if (type.empty()) return nullptr;
    // A null pointer here would make Report write to the log.
    std::string ignored;  // the caller reports its own failure
    return impl_->Make(bundle_, record_, type, &ignored);
  }
  std::optional<std::string> ReadSideFile(std::string_view extension) override {
    // The extension is added to the whole entry name, without a dot from the caller: "a.png" and
    // "json" give "a.png.json".
    std::string entry = record_.entry + "." + std::string(extension);
    if (!impl_->zip || !impl_->zip->Exists(entry)) return std::nullopt;
    return impl_->zip->Read(entry, nullptr);
  }

 private:
  AssetBundle* bundle_;
  AssetBundle::Impl* impl_;
  const AssetBundle::Impl::Record& record_;
};

}  // namespace

std::shared_ptr<Object> AssetBundle::Impl::Make(AssetBundle* self, const Record& r, const std::string& type,
                                                std::string* error) {
  std::lock_guard lock(mutex);
  // Unload frees the archive, so nothing below may run after it.
  if (!loaded) return nullptr;
  auto key = std::make_pair(r.entry, type);
  // A destroyed object counts as absent; the new one replaces it in the cache.
  if (auto it = cache.find(key); it != cache.end() && !it->second->IsDestroyed()) return it->second;
  std::string prefix = "AssetBundle '" + bundleName + "', asset '" + r.name + "': ";
  // The key goes in before the loader runs, so a cycle ends in an error instead of endless
  // recursion.
  if (!making.insert(key).second) {
    Report(error, prefix + "refers to itself while loading as " + type);
    return nullptr;
  }
  std::string why;
  auto bytes = zip->Read(r.entry, &why);
  std::shared_ptr<Object> asset;
  if (!bytes) {
    why = "cannot read entry '" + r.entry + "': " + why;
  } else {
    BundleSource source(self, this, r);
    AssetSource::Scope scope(&source);
    asset = CreateAsset(type, AssetNameFromFile(r.name), *bytes, &why);
  }
  // Must run on failure too, or the next request would be reported as a self-reference. Failures
  // are not cached, so that request tries again.
  making.erase(key);
  if (!asset) {
    Report(error, prefix + why);
    return nullptr;
  }
  cache[key] = asset;
  return asset;
}

// Load's duplicate check and FindLoaded compare this name. It is read through impl_ because the
// parameter has already been moved from.
AssetBundle::AssetBundle(Token, std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { name = impl_->bundleName; }
AssetBundle::~AssetBundle() = default;

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  std::error_code ec;
  // With the error code, a path that cannot be examined counts as missing instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    Report(error, impl->Label() + ": no such file");
    return nullptr;
  }
  std::string why;
  impl->zip = zipio::ZipReader::OpenFile(path, &why);
  if (!impl->zip) {
    Report(error, impl->Label() + ": not a valid bundle archive (" + why + ")");
    return nullptr;
  }
  return Load(std::move(impl), error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string* error) {
  auto impl = std::make_unique<Impl>();
  std::string why;
  impl->zip = zipio::ZipReader::OpenMemory(std::move(bytes), &why);
  if (!impl->zip) {
    Report(error, impl->Label() + ": not a valid bundle archive (" + why + ")");
    return nullptr;
  }
  return Load(std::move(impl), error);
}

std::shared_ptr<AssetBundle> AssetBundle::Load(std::unique_ptr<Impl> impl, std::string* error) {
  // Uses impl, so it may be called only before impl is moved into the bundle. Every failure
  // returns before the bundle is registered.
  auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundle> {
    Report(error, impl->Label() + ": " + why);
    return nullptr;
  };
  if (!impl->zip->Exists(kIndexEntry)) return fail(std::string("not a bundle (no '") + kIndexEntry + "' entry)");
  std::string why;
  auto text = impl->zip->Read(kIndexEntry, &why);
  if (!text) return fail(std::string("cannot read '") + kIndexEntry + "': " + why);
  auto bad = [&](const std::string& what) { return fail("bad bundle index (" + what + ")"); };
  // The false turns parse exceptions off; bad text comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return bad("not a JSON object");
  if (!j.contains("format") || !j["format"].is_number_integer() || j["format"].get<int>() != 1)
    return bad("unsupported format");
  if (!j.contains("bundle") || !j["bundle"].is_string() || j["bundle"].get<std::string>().empty())
    return bad("no bundle name");
  impl->bundleName = j["bundle"].get<std::string>();
  if (j.contains("dependencies")) {
    if (!j["dependencies"].is_array()) return bad("\"dependencies\" must be a list of bundle names");
    for (auto& d : j["dependencies"]) {
      if (!d.is_string()) return bad("\"dependencies\" must be a list of bundle names");
      impl->dependencies.push_back(d.get<std::string>());
    }
  }
  if (!j.contains("assets") || !j["assets"].is_array()) return bad("no \"assets\" list");
  for (auto& a : j["assets"]) {
    if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("entry") ||
        !a["entry"].is_string() || !a.contains("type") || !a["type"].is_string())
      return bad("an asset needs \"name\", \"entry\" and \"type\" strings");
    Impl::Record r;
    r.name = a["name"].get<std::string>();
    r.entry = a["entry"].get<std::string>();
    r.type = a["type"].get<std::string>();
    // Checked for every asset up front, so an index with one missing entry refuses the whole
    // bundle.
    if (!Package::IsValidEntryName(r.entry) || !impl->zip->Exists(r.entry))
      return bad("asset '" + r.name + "' names a missing entry '" + r.entry + "'");
    r.lowerName = Lower(r.name);
    r.lowerNameNoExt = WithoutExtension(r.lowerName);
    r.lowerFile = FileName(r.lowerName);
    r.lowerFileNoExt = WithoutExtension(r.lowerFile);
    impl->records.push_back(std::move(r));
  }

  // Held from the name check to the push, so two threads cannot both register the same name.
  std::lock_guard lock(g_loadedMutex);
  for (auto& other : Loaded())
    if (other->name == impl->bundleName)
      return fail("can't be loaded because another AssetBundle with the same name '" + impl->bundleName +
                  "' is already loaded");
  auto bundle = std::make_shared<AssetBundle>(Token{}, std::move(impl));
  Loaded().push_back(bundle);
  return bundle;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view assetName, std::string_view typeName,
                                               std::string* error) {
  std::lock_guard lock(impl_->mutex);
  if (!impl_->loaded) return nullptr;
  for (const Impl::Record* r : impl_->Match(assetName)) {
    std::string type = Impl::MakeType(*r, typeName);
    // A record that cannot be the wanted type gives way to the next match, but a failed Make ends
    // the search.
    if (type.empty()) continue;
    auto asset = impl_->Make(this, *r, type, error);
    if (!asset) return nullptr;
    // For a base type the class is known only now. An object that does not fit stays cached under
    // its own type and the search goes on.
    if (IsAnyType(typeName) || asset->IsA(typeName)) return asset;
  }
  return nullptr;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets(std::string_view typeName) {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::shared_ptr<Object>> out;
  if (!impl_->loaded) return out;
  for (auto& r : impl_->records) {
    std::string type = Impl::MakeType(r, typeName);
    if (type.empty()) continue;
    // One broken asset does not stop the rest: its error goes to the log and it is left out.
    if (auto asset = impl_->Make(this, r, type, nullptr); asset && (IsAnyType(typeName) || asset->IsA(typeName)))
      out.push_back(std::move(asset));
  }
  return out;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> out;
  if (!impl_->loaded) return out;
  for (auto& r : impl_->records) out.push_back(r.lowerName);
  return out;
}

bool AssetBundle::Contains(std::string_view assetName) const {
  std::lock_guard lock(impl_->mutex);
  return impl_->loaded && !impl_->Match(assetName).empty();
}

const std::vector<std::string>& AssetBundle::dependencies() const { return impl_->dependencies; }
const std::string& AssetBundle::path() const { return impl_->path; }
bool AssetBundle::isLoaded() const { return impl_->loaded; }

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  auto keep = shared_from_this();  // the registry may hold the last owner
  std::vector<std::shared_ptr<Object>> assets;
  {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->loaded) return;
    // From here on lookups come back empty and a second Unload returns at once.
    impl_->loaded = false;
    // Moved out so that the objects are released after both locks below are dropped.
    for (auto& [key, asset] : impl_->cache) assets.push_back(std::move(asset));
    impl_->cache.clear();
    impl_->zip.reset();
  }
  {
    std::lock_guard lock(g_loadedMutex);
    auto& loaded = Loaded();
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [&](auto& b) { return b.get() == this; }), loaded.end());
  }
  // Without this, assets with owners elsewhere live on, and those only the cache held go when this
  // list does.
  if (unloadAllLoadedObjects)
    for (auto& asset : assets) Object::DestroyImmediate(asset.get());
  MarkDestroyed();
}

bool AssetBundle::OnDestroyObject() {
  Unload(false);
  return true;
}

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::lock_guard lock(g_loadedMutex);
  // These pointers own nothing: one is good only while its bundle stays registered or has another
  // owner.
  std::vector<AssetBundle*> out;
  for (auto& b : Loaded()) out.push_back(b.get());
  return out;
}

AssetBundle* AssetBundle::FindLoaded(std::string_view bundleName) {
  std::lock_guard lock(g_loadedMutex);
  for (auto& b : Loaded())
    if (b->name == bundleName) return b.get();
  return nullptr;
}

void AssetBundle::ReleaseUnusedAssets() {
  std::vector<std::shared_ptr<AssetBundle>> all;
  {
    std::lock_guard lock(g_loadedMutex);
    // Working on a copy keeps the bundles alive and avoids holding the global lock while waiting
    // for a bundle's own.
    all = Loaded();
  }
  for (auto& b : all) {
    std::lock_guard lock(b->impl_->mutex);
    auto& cache = b->impl_->cache;
    // Freeing a sprite can leave its texture unused: repeat until nothing changes.
    for (bool changed = true; changed;) {
      changed = false;
      for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means only the cache holds the object. If a texture comes before its
        // sprite, the first pass keeps the texture and frees the sprite, the second frees the
        // texture, and the third changes nothing and ends the loop.
        if (it->second.use_count() == 1 || it->second->IsDestroyed()) {
          it = cache.erase(it);
          changed = true;
        } else {
          ++it;
        }
      }
    }
  }
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  std::vector<std::shared_ptr<AssetBundle>> all;
  {
    std::lock_guard lock(g_loadedMutex);
    // Unload takes this same non-recursive mutex and erases from the list, so the loop needs a
    // copy and the lock released.
    all = Loaded();
  }
  for (auto& b : all) b->Unload(unloadAllObjects);
}

}  // namespace engine
