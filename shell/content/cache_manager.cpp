#include "shell/content/cache_manager.h"

#include <filesystem>
#include <map>
#include <utility>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "framework/facade.h"
#include "framework/resource_manager.h"
#include "shell/boot/content_files.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/content/cache_paths.h"
#include "shell/content/sprites.h"
#include "shell/net/vh_const.h"

namespace shell {
namespace {

namespace fs = std::filesystem;

// The pending callbacks and routines outlive the component: a request made
// through a new instance still sees what the old one registered.
struct Registry {
  std::map<int32_t, CacheManager::TextureCallback> textureDic;
  std::map<int32_t, CacheManager::SpriteCallback> spriteDic;
  std::map<int32_t, CacheManager::AudioCallback> audioClipDic;
  std::map<int32_t, CacheManager::BundleCallback> bundleDic;
  std::map<int32_t, CacheManager::FileCallback> fileDic;
  struct Running {
    engine::RoutineHandle handle;
    uint64_t serial = 0;
  };
  std::map<int32_t, Running> RoutineDic;
  uint64_t nextSerial = 1;
  engine::Ref<CacheManager> cache;

  void Clear() {
    textureDic.clear();
    spriteDic.clear();
    audioClipDic.clear();
    bundleDic.clear();
    fileDic.clear();
    RoutineDic.clear();
  }
};

Registry& Reg() {
  static Registry registry;
  return registry;
}

// Takes the callback out of its map before it runs, so a callback that asks
// again for the same key is not refused (or told "superseded") by itself.
template <class Map>
typename Map::mapped_type Take(Map& map, int32_t key) {
  auto it = map.find(key);
  if (it == map.end()) return {};
  auto callback = std::move(it->second);
  map.erase(it);
  return callback;
}

template <class Map>
void AddOrRefuse(Map& map, int32_t key, typename Map::mapped_type callback, const char* kind) {
  if (!map.emplace(key, std::move(callback)).second)
    throw CacheRequestError("CacheManager: " + std::string(kind) + " download for key " + std::to_string(key) +
                            " is already pending");
}

void Unregister(int32_t key, uint64_t serial) {
  auto& routines = Reg().RoutineDic;
  if (auto it = routines.find(key); it != routines.end() && it->second.serial == serial) routines.erase(it);
}

bool Failed(const engine::WebRequest& request) {
  return request.result() != engine::WebRequest::Result::Success || !request.error().empty();
}

// A fresh RGBA copy that the cache owns, as callers expect a texture of their own.
std::shared_ptr<engine::Texture> CopyOf(const engine::Texture& downloaded) {
  auto texture = std::make_shared<engine::Texture>(downloaded.width(), downloaded.height());
  texture->pixels() = downloaded.pixels();
  texture->Apply();
  return texture;
}

}  // namespace

CacheManager* CacheManager::GetCache() {
  Registry& reg = Reg();
  if (CacheManager* live = reg.cache.Get()) return live;
  engine::SceneObject* holder = engine::SceneObject::Create("CacheManager");
  reg.cache = holder->AddComponent<CacheManager>();
  return reg.cache.Get();
}

void CacheManager::Awake() {
  cachePath_ = Util::DataPath() + VHConst::AssetCacheDir;
  if (!Reg().cache) Reg().cache = this;
}

void CacheManager::OnDestroy() {
  // Its routines stop with it; callbacks nobody will answer would otherwise
  // keep their keys refused for the rest of the run.
  if (Reg().cache.Get() == this || !Reg().cache) {
    Reg().Clear();
    Reg().cache = nullptr;
  }
}

bool CacheManager::IsPending(ActionType kind, int32_t instanceId) {
  Registry& reg = Reg();
  switch (kind) {
    case ActionType::Texture:
      return reg.textureDic.count(instanceId) > 0;
    case ActionType::Sprite:
      return reg.spriteDic.count(instanceId) > 0;
    case ActionType::Audio:
      return reg.audioClipDic.count(instanceId) > 0;
    case ActionType::Bundle:
      return reg.bundleDic.count(instanceId) > 0;
    case ActionType::File:
      return reg.fileDic.count(instanceId) > 0;
  }
  return false;
}

size_t CacheManager::PendingCount() {
  Registry& reg = Reg();
  return reg.textureDic.size() + reg.spriteDic.size() + reg.audioClipDic.size() + reg.bundleDic.size() +
         reg.fileDic.size();
}

void CacheManager::DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId,
                            TextureCallback callback) {
  CacheRelativePath(identifyId);  // refused before anything is registered
  AddOrRefuse(Reg().textureDic, instanceId, std::move(callback), "a texture");
  Load(instanceId, url, identifyId, ActionType::Texture);
}

void CacheManager::DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId,
                            SpriteCallback callback) {
  CacheRelativePath(identifyId);
  Registry& reg = Reg();
  CacheManager* self = this;
  if (reg.spriteDic.count(instanceId)) {
    if (auto it = reg.RoutineDic.find(instanceId); it != reg.RoutineDic.end()) {
      const engine::RoutineHandle superseded = it->second.handle;
      reg.RoutineDic.erase(it);
      StopRoutine(superseded);
    }
    engine::Ref<CacheManager> keep(this);
    if (auto previous = Take(reg.spriteDic, instanceId)) previous(nullptr);
    // The superseded caller may have destroyed the manager or asked again.
    self = keep.Get() ? keep.Get() : GetCache();
    if (reg.spriteDic.count(instanceId)) {
      if (auto again = Take(reg.spriteDic, instanceId)) again(nullptr);
      self = keep.Get() ? keep.Get() : GetCache();
    }
  }
  reg.spriteDic[instanceId] = std::move(callback);
  self->Load(instanceId, url, identifyId, ActionType::Sprite);
}

void CacheManager::DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId,
                            AudioCallback callback) {
  CacheRelativePath(identifyId);
  AddOrRefuse(Reg().audioClipDic, instanceId, std::move(callback), "an audio clip");
  Load(instanceId, url, identifyId, ActionType::Audio);
}

void CacheManager::DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId,
                            BundleCallback callback) {
  CacheRelativePath(identifyId);
  AddOrRefuse(Reg().bundleDic, instanceId, std::move(callback), "an asset bundle");
  Load(instanceId, url, identifyId, ActionType::Bundle);
}

void CacheManager::DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId,
                            FileCallback callback) {
  CacheRelativePath(identifyId);
  AddOrRefuse(Reg().fileDic, instanceId, std::move(callback), "a file");
  Load(instanceId, url, identifyId, ActionType::File);
}

void CacheManager::Load(int32_t instanceId, const std::string& url, const std::string& identifyId, ActionType kind) {
  if (url.empty()) return;
  Source source;
  source.relative = CacheRelativePath(identifyId);
  source.root = cachePath_;
  const std::string file = cachePath_ + "/" + source.relative;
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) {
    source.url = FileUrl(fs::absolute(file, ec).string());
  } else {
    source.url = NormalizedUrl(url);
    source.writeCache = true;
  }
  Registry& reg = Reg();
  source.serial = reg.nextSerial++;
  const uint64_t serial = source.serial;
  const engine::RoutineHandle started = StartRoutine(Fetch(instanceId, kind, std::move(source)));
  if (auto it = reg.RoutineDic.find(instanceId); it != reg.RoutineDic.end()) {
    const engine::RoutineHandle previous = it->second.handle;
    reg.RoutineDic.erase(it);
    StopRoutine(previous);
  }
  reg.RoutineDic[instanceId] = {started, serial};
}

void CacheManager::WriteCache(const Source& source, const std::string& bytes) {
  if (bytes.empty()) return;
  std::string why;
  std::error_code ec;
  fs::create_directories(source.root, ec);
  const std::string_view folder = ContentFiles::FolderOf(source.relative);
  const std::string path = source.root + "/" + source.relative;
  if (ec)
    why = "cannot create " + source.root + ": " + ec.message();
  else if (ContentFiles::MakeFolders(source.root, folder, &why) && WriteFileAtomically(path, bytes, &why))
    return;
  engine::Log::Error("CacheManager: " + why);
}

void CacheManager::Fail(int32_t key, ActionType kind, const Source& source, const engine::WebRequest& request) {
  Registry& reg = Reg();
  if (kind == ActionType::Sprite) {  // told with nothing, without a line
    Unregister(key, source.serial);
    if (auto callback = Take(reg.spriteDic, key)) callback(nullptr);
    return;
  }
  engine::Log::Error("Error:" + request.error() + "\nurl " + source.url);
  switch (kind) {
    case ActionType::Texture:
      reg.textureDic.erase(key);
      break;
    case ActionType::Audio:
      reg.audioClipDic.erase(key);
      break;
    case ActionType::Bundle:
      reg.bundleDic.erase(key);
      break;
    case ActionType::File:
      if (auto callback = Take(reg.fileDic, key)) callback(kFailedFileText);
      break;
    case ActionType::Sprite:
      break;
  }
}

engine::Routine CacheManager::Fetch(int32_t key, ActionType kind, Source source) {
  Registry& reg = Reg();
  const std::string bundleName = source.url.substr(source.url.rfind('/') + 1);
  if (kind == ActionType::Bundle) {
    if (engine::AssetBundle* loaded = engine::AssetBundle::FindLoaded(bundleName)) {
      // Already loaded by the engine: no request, no cache write. Handed
      // over in the next frame like any answer.
      auto bundle = std::static_pointer_cast<engine::AssetBundle>(loaded->shared_from_this());
      co_await engine::NextFrame{};
      if (!bundle->isLoaded()) co_return;
      if (auto callback = Take(reg.bundleDic, key)) callback(std::move(bundle));
      co_return;
    }
  }
  auto request = engine::WebRequest::Get(source.url);
  const bool image = kind == ActionType::Texture || kind == ActionType::Sprite;
  if (image) request->downloadHandler = std::make_shared<engine::DownloadHandlerTexture>(true);
  co_await request->SendWebRequest();
  if (Failed(*request)) {
    Fail(key, kind, source, *request);
    co_return;
  }
  // Clips and bundles are made here rather than by the request: one that
  // cannot be made is no failed download (its bytes are kept, the caller waits).
  const std::string& bytes = request->downloadHandler->data();
  std::string why;
  switch (kind) {
    case ActionType::Texture: {
      auto texture = CopyOf(*static_cast<engine::DownloadHandlerTexture&>(*request->downloadHandler).texture());
      if (auto callback = Take(reg.textureDic, key)) callback(std::move(texture));
      break;
    }
    case ActionType::Sprite: {
      auto sprite =
          WholeSprite(CopyOf(*static_cast<engine::DownloadHandlerTexture&>(*request->downloadHandler).texture()));
      Unregister(key, source.serial);
      if (auto callback = Take(reg.spriteDic, key)) callback(std::move(sprite));
      break;
    }
    case ActionType::Audio:
      if (auto clip = engine::AudioClip::FromWav(bytes, engine::AssetNameFromFile(source.relative), &why)) {
        if (auto callback = Take(reg.audioClipDic, key)) callback(std::move(clip));
      } else {
        engine::Log::Warning("CacheManager: " + why);
      }
      break;
    case ActionType::Bundle:
      if (auto* resources = framework::Facade::Instance().GetManager<framework::ResourceManager>(ManagerName::Resource))
        resources->LoadDependencies(bundleName);
      if (auto bundle = engine::AssetBundle::LoadFromMemory(bytes, &why)) {
        if (auto callback = Take(reg.bundleDic, key)) callback(std::move(bundle));
      } else {
        engine::Log::Error("CacheManager: " + why);
      }
      break;
    case ActionType::File:
      if (!bytes.empty())
        if (auto callback = Take(reg.fileDic, key)) callback(bytes);
      break;
  }
  // After the callback: the manager may be gone, but the cache is still written.
  if (source.writeCache) WriteCache(source, bytes);
  request->Dispose();
}

}  // namespace shell
