// The index of an asset bundle ("bundle_index.json", the input) in a zip
// with a few real entries: every asset it lists is made as its type, then
// the bundle is unloaded. The same text is also read as a manifest. (The
// zip itself is fuzzed by zip_archive_fuzz.)
#include <map>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/zip_archive.h"
#include "engine/ui/ui_components.h"
#include "support/fuzz_support.h"
#include "support/script_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (fuzz::Scripts(), engine::RegisterUiComponents(), true);
  (void)registered;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  static const std::map<std::string, std::string> kEntries = {
      {"Panel.prefab", R"({"name": "Panel", "components": [{"type": "UiRect"}], "children": [{"name": "Item"}]})"},
      {"notes.txt", "text"},
      {"data.json", "{}"},
      {"Sprites/icon.png", "not a png"},
  };
  auto entries = kEntries;
  entries[engine::AssetBundle::kIndexEntry] = bytes;
  std::string error;
  const auto zip = engine::zipio::WriteZip(entries, &error);
  if (!zip) fuzz::Fail("cannot write the bundle: " + error);

  if (auto bundle = engine::AssetBundle::LoadFromMemory(*zip, &error)) {
    for (const std::string& name : bundle->GetAllAssetNames()) {
      std::string why;
      (void)bundle->LoadAsset(name, "", &why);
      if (why.find_first_of("\r\n") != std::string::npos) fuzz::Fail("an asset error spans lines: " + why);
    }
    (void)bundle->LoadAllAssets();
    bundle->Unload(true);
  } else if (error.empty() || error.find_first_of("\r\n") != std::string::npos) {
    fuzz::Fail("a refused bundle does not say why in one line: " + error);
  }
  if (!engine::AssetBundle::GetAllLoadedAssetBundles().empty()) fuzz::Fail("a bundle stayed loaded");

  error.clear();
  if (auto manifest = engine::AssetBundleManifest::FromJson("StreamingAssets", bytes, &error)) {
    for (const std::string& name : manifest->GetAllAssetBundles()) {
      (void)manifest->GetAllDependencies(name);
      (void)manifest->GetAssetBundleHash(name);
    }
  } else if (error.find_first_of("\r\n") != std::string::npos) {
    fuzz::Fail("a refused manifest does not say why in one line: " + error);
  }
  fuzz::CheckLogLines();
  return 0;
}
