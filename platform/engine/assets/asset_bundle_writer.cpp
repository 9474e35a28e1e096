/*
 * Reads, queries and writes bundle manifests, and packs named byte strings into a zip archive with
 * a JSON index. The manifest queries work on one map from bundle name to hash and direct
 * dependencies, and both graph walks treat an unlisted name as having no dependencies. The writer
 * gathers payloads in `entries_` and asset records in `assets_`; the index is generated anew for
 * each hash or archive, so additions and SetDependencies count only if made before. ToBytes joins
 * index and payloads, and WriteTo saves the result.
 */
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/package.h"
#include "engine/assets/zip_archive.h"
#include "engine/atomic_file.h"
#include "engine/codec.h"

namespace engine {

// --- AssetBundleManifest --------------------------------------------------------

std::shared_ptr<AssetBundleManifest> AssetBundleManifest::FromJson(std::string name, std::string_view text,
                                                                   std::string* error) {
  // The reason carries no manifest name: when the call comes through CreateAsset, that puts type
  // and name in front.
  auto fail = [&](const std::string& why) -> std::shared_ptr<AssetBundleManifest> {
    if (error) *error = why;
    return nullptr;
  };
  // With exceptions off, malformed text gives a discarded value, which the next line turns into an
  // error.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
  if (!j.contains("bundles") || !j["bundles"].is_object()) return fail("no \"bundles\" object");
  Bundles bundles;
  for (auto& [bundle, info] : j["bundles"].items()) {
    if (!info.is_object()) return fail("bundle '" + bundle + "' must be an object");
    BundleInfo b;
    // Both fields are optional: a missing hash stays empty, which GetAssetBundleHash reports as
    // zeros, and missing dependencies mean none. A field of the wrong type fails the whole
    // manifest.
    if (info.contains("hash")) {
      if (!info["hash"].is_string()) return fail("hash of bundle '" + bundle + "' must be a string");
      b.hash = info["hash"].get<std::string>();
    }
    if (info.contains("dependencies")) {
      if (!info["dependencies"].is_array()) return fail("dependencies of bundle '" + bundle + "' must be a list");
      for (auto& d : info["dependencies"]) {
        if (!d.is_string()) return fail("dependencies of bundle '" + bundle + "' must be bundle names");
        b.dependencies.push_back(d.get<std::string>());
      }
    }
    bundles.emplace(bundle, std::move(b));
  }
  return std::make_shared<AssetBundleManifest>(std::move(name), std::move(bundles));
}

std::string AssetBundleManifest::ToJson(const Bundles& bundles) {
  nlohmann::ordered_json j;
  j["bundles"] = nlohmann::ordered_json::object();
  // The map iterates in name order, so equal contents give equal text.
  for (auto& [bundle, info] : bundles) {
    nlohmann::ordered_json b;
    b["hash"] = info.hash;
    b["dependencies"] = info.dependencies;
    j["bundles"][bundle] = std::move(b);
  }
  return j.dump(1);
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  for (auto& [bundle, info] : bundles_) out.push_back(bundle);
  return out;
}

// An unlisted bundle gives an empty list, the same as a listed one without dependencies. The list
// is a copy, so GetAllDependencies can grow its own queue while looping over it.
std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  auto it = bundles_.find(std::string(bundle));
  return it == bundles_.end() ? std::vector<std::string>{} : it->second.dependencies;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  // Breadth first, so nearer dependencies come first; a seen bundle ends a cycle.
  std::vector<std::string> order{std::string(bundle)};
  // Seeding with the bundle itself keeps it out of the result when a cycle leads back to it.
  std::set<std::string, std::less<>> seen{std::string(bundle)};
  for (size_t i = 0; i < order.size(); ++i)
    for (auto& d : GetDirectDependencies(order[i]))
      if (seen.insert(d).second) order.push_back(d);
  // Skips the bundle itself at the front. If a needs b and c, and b needs d, `order` is a, b, c, d
  // and the result b, c, d.
  return {order.begin() + 1, order.end()};
}

std::vector<std::string> AssetBundleManifest::FindCycle(const Bundles& bundles) {
  // Depth first without recursion (a manifest may be long): `path` holds the
  // bundles being visited, each with the index of its next dependency.
  enum class Mark { Unseen, Open, Done };
  // The keys are views of strings inside `bundles`, so `bundles` must stay unchanged during the
  // walk.
  std::map<std::string_view, Mark> marks;
  for (auto& [start, info] : bundles) {
    // Reached from an earlier start and fully explored then, so no cycle can run through it.
    if (marks[start] != Mark::Unseen) continue;
    std::vector<std::pair<std::string_view, size_t>> path{{start, 0}};
    marks[start] = Mark::Open;
    while (!path.empty()) {
      auto& [bundle, next] = path.back();
      auto it = bundles.find(std::string(bundle));
      // An unlisted dependency is a leaf: it is closed at once, like a bundle whose dependencies
      // are all visited.
      if (it == bundles.end() || next >= it->second.dependencies.size()) {
        marks[bundle] = Mark::Done;
        path.pop_back();
        continue;
      }
      // The index moves on before anything is pushed, because growing `path` may invalidate
      // `bundle` and `next`.
      const std::string& dependency = it->second.dependencies[next++];
      Mark& mark = marks[dependency];
      // Open means the dependency is still on `path`, so the cycle runs from there to the end.
      // With a needing b and b needing a, `path` is a, b and the result a, b, a.
      if (mark == Mark::Open) {
        auto from = std::find_if(path.begin(), path.end(), [&](auto& p) { return p.first == dependency; });
        std::vector<std::string> cycle;
        for (; from != path.end(); ++from) cycle.emplace_back(from->first);
        cycle.push_back(dependency);
        return cycle;
      }
      if (mark == Mark::Unseen) {
        mark = Mark::Open;
        path.emplace_back(dependency, 0);
      }
    }
  }
  return {};
}

// An unlisted bundle and one with an empty hash look the same to the caller. 32 is the length of
// an MD5 in hex, as ContentHash returns it.
std::string AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
  auto it = bundles_.find(std::string(bundle));
  return it == bundles_.end() || it->second.hash.empty() ? std::string(32, '0') : it->second.hash;
}

// --- AssetBundleWriter ----------------------------------------------------------

AssetBundleWriter::AssetBundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {}

// Both checks come before any change, so a refused asset leaves the writer as it was. The index
// name is reserved because ToBytes stores the generated index there.
bool AssetBundleWriter::AddAsset(const std::string& assetName, const std::string& typeName, std::string bytes,
                                 std::string* error) {
  if (!Package::IsValidEntryName(assetName) || assetName == AssetBundle::kIndexEntry) {
    if (error) *error = "AssetBundleWriter '" + bundleName_ + "': bad entry name '" + assetName + "'";
    return false;
  }
  if (typeName.empty()) {
    if (error) *error = "AssetBundleWriter '" + bundleName_ + "': no type for asset '" + assetName + "'";
    return false;
  }
  entries_[assetName] = std::move(bytes);
  auto it = std::find_if(assets_.begin(), assets_.end(), [&](const Asset& a) { return a.name == assetName; });
  // A repeated name replaces bytes and type but keeps its place in the index, so there is one
  // record per entry.
  if (it != assets_.end()) it->type = typeName;
  else assets_.push_back({assetName, typeName});
  return true;
}

// The extension decides: with the built-in types "Icon.png" becomes a Texture asset through
// AddAsset, while a name without a known extension is stored with no record.
bool AssetBundleWriter::AddFile(const std::string& entryName, std::string bytes, std::string* error) {
  std::string type = DefaultAssetTypeForFile(entryName);
  if (!type.empty()) return AddAsset(entryName, type, std::move(bytes), error);
  if (!Package::IsValidEntryName(entryName) || entryName == AssetBundle::kIndexEntry) {
    if (error) *error = "AssetBundleWriter '" + bundleName_ + "': bad entry name '" + entryName + "'";
    return false;
  }
  // An earlier AddAsset may have recorded this name with an explicit type; the record must go, or
  // the index would still list the plain file as an asset.
  assets_.erase(std::remove_if(assets_.begin(), assets_.end(), [&](const Asset& a) { return a.name == entryName; }),
                assets_.end());
  entries_[entryName] = std::move(bytes);
  return true;
}

std::string AssetBundleWriter::IndexJson() const {
  nlohmann::ordered_json j;
  j["format"] = 1;
  j["bundle"] = bundleName_;
  j["dependencies"] = dependencies_;
  j["assets"] = nlohmann::ordered_json::array();
  // The entry is stored under the asset's own name, so both fields are equal. Records follow the
  // order of first addition.
  for (auto& a : assets_) j["assets"].push_back({{"name", a.name}, {"entry", a.name}, {"type", a.type}});
  return j.dump(1);
}

// Hashes the content rather than the zip bytes, so archive details have no effect. The order of
// adding plain files does not matter, as `entries_` is sorted, but the order of assets and
// dependencies does, through the index.
std::string AssetBundleWriter::ContentHash() const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
  auto feed = [&](const std::string& s) {
    // The length in front marks where each string ends: "ab", "c" is fed as 2:ab1:c and "a", "bc"
    // as 1:a2:bc, which would otherwise be the same bytes.
    std::string size = std::to_string(s.size()) + ":";
    EVP_DigestUpdate(ctx, size.data(), size.size());
    EVP_DigestUpdate(ctx, s.data(), s.size());
  };
  feed(IndexJson());
  for (auto& [name, bytes] : entries_) {
    feed(name);
    feed(bytes);
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx, digest, &length);
  EVP_MD_CTX_free(ctx);
  return codec::HexEncode(digest, length);
}

// Adds the index to a copy of the entries, so the writer can be extended and packed again.
std::optional<std::string> AssetBundleWriter::ToBytes(std::string* error) const {
  std::map<std::string, std::string> entries = entries_;
  entries[AssetBundle::kIndexEntry] = IndexJson();
  std::string why;
  auto bytes = zipio::WriteZip(entries, &why);
  if (!bytes && error) *error = "AssetBundleWriter '" + bundleName_ + "': " + why;
  return bytes;
}

bool AssetBundleWriter::WriteTo(const std::string& path, std::string* error) const {
  auto bytes = ToBytes(error);
  // ToBytes has already filled `error`, and nothing has been written to `path` yet.
  if (!bytes) return false;
  FileWriteError failure;
  if (WriteFileAtomically(path, *bytes, &failure)) return true;
  if (error) *error = "AssetBundleWriter '" + bundleName_ + "': cannot write '" + path + "': " + failure.reason;
  return false;
}

AssetBundleWriter AssetBundleWriter::ForManifest(const AssetBundleManifest::Bundles& bundles, std::string bundleName) {
  AssetBundleWriter writer(std::move(bundleName));
  // The type is given outright because the asset name has no extension, so AddFile would store it
  // as a plain file.
  writer.AddAsset(AssetBundleManifest::kAssetName, AssetBundleManifest::kTypeName,
                  AssetBundleManifest::ToJson(bundles));
  return writer;
}

}  // namespace engine
