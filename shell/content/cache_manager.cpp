#include "shell/content/cache_manager.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <utility>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/audio_decoder.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "framework/facade.h"
#include "framework/resource_manager.h"
#include "shell/boot/content_files.h"
#include "shell/boot/names.h"
#include "shell/common/seconds_text.h"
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
    // Tells apart successive loads under one key. If load 7 was replaced by load 8,
    // Unregister(key, 7) finds serial 8 and leaves the entry alone.
    uint64_t serial = 0;
  };
  std::map<int32_t, Running> RoutineDic;
  // Bundles this cache loaded, by the file name they came from: the engine
  // knows each by the name in its index, which may differ.
  std::map<std::string, std::weak_ptr<engine::AssetBundle>, std::less<>> bundlesByFile;
  uint64_t nextSerial = 1;
  engine::Ref<CacheManager> cache;

  // Drops the callbacks without calling them. nextSerial is left running, so serials stay unique
  // across manager instances.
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

// The loaded bundle a download of the file `bundleName` gives, or null.
std::shared_ptr<engine::AssetBundle> LoadedBundle(const std::string& bundleName) {
  if (engine::AssetBundle* loaded = engine::AssetBundle::FindLoaded(bundleName))
    return std::static_pointer_cast<engine::AssetBundle>(loaded->shared_from_this());
  auto& byFile = Reg().bundlesByFile;
  auto it = byFile.find(bundleName);
  if (it == byFile.end()) return nullptr;
  auto bundle = it->second.lock();
  if (bundle && bundle->isLoaded()) return bundle;
  byFile.erase(it);
  return nullptr;
}

// Takes the callback out of its map before it runs, so a callback that asks
// again for the same key is not refused (or told "superseded") by itself.
template <class Map>
typename Map::mapped_type Take(Map& map, int32_t key) {
  auto it = map.find(key);
  // An empty callback stands for "nobody is waiting", which is why callers test the result before
  // calling it.
  if (it == map.end()) return {};
  auto callback = std::move(it->second);
  map.erase(it);
  return callback;
}

template <class Map>
void AddOrRefuse(Map& map, int32_t key, typename Map::mapped_type callback, const char* kind) {
  // emplace does not overwrite, so the first caller keeps its place and the second gets the
  // exception.
  if (!map.emplace(key, std::move(callback)).second)
    throw CacheRequestError("CacheManager: " + std::string(kind) + " download for key " + std::to_string(key) +
                            " is already pending");
}

void Unregister(int32_t key, uint64_t serial) {
  auto& routines = Reg().RoutineDic;
  if (auto it = routines.find(key); it != routines.end() && it->second.serial == serial) routines.erase(it);
}

// The bundle's name: the URL's last path segment, its escapes decoded.
std::string BundleNameOf(const std::string& url) {
  std::string segment = url.substr(url.rfind('/') + 1);
  std::string name;
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(segment[i + 2]))) {
      name += static_cast<char>(std::stoi(segment.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      name += segment[i];
    }
  }
  return name;
}

// A fresh RGBA copy that the cache owns, as callers expect a texture of their own.
std::shared_ptr<engine::Texture> CopyOf(const engine::Texture& downloaded) {
  auto texture = std::make_shared<engine::Texture>(downloaded.width(), downloaded.height());
  texture->pixels() = downloaded.pixels();
  texture->Apply();
  return texture;
}

}  // namespace

// Creates the holder object on first use, and again after the shared manager has been destroyed;
// callers should ask each time rather than keep the pointer.
CacheManager* CacheManager::GetCache() {
  Registry& reg = Reg();
  if (CacheManager* live = reg.cache.Get()) return live;
  engine::SceneObject* holder = engine::SceneObject::Create("CacheManager");
  reg.cache = holder->AddComponent<CacheManager>();
  return reg.cache.Get();
}

void CacheManager::Awake() {
  cachePath_ = Util::DataPath() + VHConst::AssetCacheDir;
  // Only the first live instance becomes the shared one; a further component leaves the reference
  // as it is.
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
    case ActionType::Texture: return reg.textureDic.count(instanceId) > 0;
    case ActionType::Sprite: return reg.spriteDic.count(instanceId) > 0;
    case ActionType::Audio: return reg.audioClipDic.count(instanceId) > 0;
    case ActionType::Bundle: return reg.bundleDic.count(instanceId) > 0;
    case ActionType::File: return reg.fileDic.count(instanceId) > 0;
  }
  return false;
}

// Counts waiting callbacks, not running routines.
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

// Unlike the other kinds, a second sprite request for a key replaces the first instead of being
// refused: the earlier caller is told nullptr and its routine is stopped.
void CacheManager::DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId,
                            SpriteCallback callback) {
  CacheRelativePath(identifyId);
  Registry& reg = Reg();
  CacheManager* self = this;
  if (reg.spriteDic.count(instanceId)) {
    if (auto it = reg.RoutineDic.find(instanceId); it != reg.RoutineDic.end()) {
      // The handle is copied before the erase invalidates the iterator. The old routine has to
      // stop before the new callback is stored, because Fetch takes callbacks by key alone and
      // would hand the old sprite to the new caller.
      const engine::RoutineHandle superseded = it->second.handle;
      reg.RoutineDic.erase(it);
      StopRoutine(superseded);
    }
    engine::Ref<CacheManager> keep(this);
    if (auto previous = Take(reg.spriteDic, instanceId)) previous(nullptr);
    // The superseded caller may have destroyed the manager or asked again.
    self = keep.Get() ? keep.Get() : GetCache();
    // The callback just told may itself have requested a sprite for this key. The outer request
    // wins, so that nested one gets nullptr too, and Load stops its routine when it replaces the
    // entry.
    if (reg.spriteDic.count(instanceId)) {
      if (auto again = Take(reg.spriteDic, instanceId)) again(nullptr);
      self = keep.Get() ? keep.Get() : GetCache();
    }
  }
  // The registry is static, so this reference holds even if the manager was destroyed above; only
  // the member call needs the re-resolved self.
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
  source.remote = NormalizedUrl(url);
  const std::string file = cachePath_ + "/" + source.relative;
  std::error_code ec;
  if (IsPlainCachedFile(Util::DataPath() + VHConst::AssetCacheDir, source.relative)) {
    source.url = FileUrl(fs::absolute(file, ec).string());
  } else {
    source.url = source.remote;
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
  // The cache folder and every folder below it are made without following a link.
  const std::string folder =
      std::string(VHConst::AssetCacheDir) + "/" + std::string(ContentFiles::FolderOf(source.relative));
  const std::string path = source.root + "/" + source.relative;
  std::error_code ec;
  fs::create_directories(Util::DataPath(), ec);
  if (ContentFiles::MakeFolders(Util::DataPath(), folder, &why) && WriteFileAtomically(path, bytes, &why)) return;
  engine::Log::Error("CacheManager: " + why);
}

void CacheManager::Fail(int32_t key, ActionType kind, const Source& source, const std::string& error) {
  Registry& reg = Reg();
  if (kind == ActionType::Sprite) {  // told with nothing, without a line
    Unregister(key, source.serial);
    if (auto callback = Take(reg.spriteDic, key)) callback(nullptr);
    return;
  }
  engine::Log::Error("Error:" + engine::Log::Value(error) + "\nurl " + engine::Log::Value(source.url));
  switch (kind) {
    case ActionType::Texture: reg.textureDic.erase(key); break;
    case ActionType::Audio: reg.audioClipDic.erase(key); break;
    case ActionType::Bundle: reg.bundleDic.erase(key); break;
    case ActionType::File:
      if (auto callback = Take(reg.fileDic, key)) callback(kFailedFileText);
      break;
    case ActionType::Sprite: break;
  }
}

// The bytes of one attempt, or why there are none: a failed request, a
// body over the limit, or a transfer without progress for stallSeconds.
engine::Routine CacheManager::Receive(std::string url, std::string* bytes, std::string* error) {
  auto request = engine::WebRequest::Get(url);
  request->downloadHandler =
      std::make_shared<engine::BufferDownloadHandler>(static_cast<uint64_t>(VHConst::MAX_DOWNLOAD_BYTES()));
  request->Send();
  double windowStart = engine::Time::realTimeSinceStartAsDouble();
  uint64_t windowBytes = 0;
  while (!request->isDone()) {
    co_await engine::NextFrame{};
    if (request->isDone()) break;
    const double now = engine::Time::realTimeSinceStartAsDouble();
    if (now - windowStart < stallSeconds) continue;
    const uint64_t received = request->downloadedBytes();
    if (received < windowBytes + stallBytes) {
      request->Dispose();
      *error = "the download made no progress for " + SecondsText(stallSeconds) + " seconds";
      co_return;
    }
    windowStart = now;
    windowBytes = received;
  }
  if (request->result() != engine::WebRequest::Result::Success || !request->error().empty()) {
    *error = request->error().empty() ? "the request failed" : request->error();
  } else if (request->downloadHandler->data().empty()) {
    *error = "the answer is empty";
  } else {
    *bytes = request->downloadHandler->data();
  }
  request->Dispose();
}

engine::Routine CacheManager::Fetch(int32_t key, ActionType kind, Source source) {
  Registry& reg = Reg();
  const std::string bundleName = BundleNameOf(source.remote);
  if (kind == ActionType::Bundle) {
    if (auto bundle = LoadedBundle(bundleName)) {
      // Already loaded by the engine: no request, no cache write. Handed
      // over in the next frame like any answer.
      co_await engine::NextFrame{};
      if (!bundle->isLoaded()) co_return;
      if (auto callback = Take(reg.bundleDic, key)) callback(std::move(bundle));
      co_return;
    }
  }
  for (;;) {
    std::string bytes, error;
    co_await Receive(source.url, &bytes, &error);
    Loaded item;
    if (error.empty()) item = LoadItem(kind, source, bundleName, bytes, &error);
    const bool fromCache = !source.writeCache;
    if (!error.empty() && fromCache && IsPlainCachedFile(Util::DataPath() + VHConst::AssetCacheDir, source.relative)) {
      // A cached file that does not load is no item: it goes and the item is fetched again.
      std::error_code ec;
      fs::remove(source.root + "/" + source.relative, ec);
      engine::Log::Warning("CacheManager: the cached " + engine::Log::Value(source.relative) + " does not load (" +
                           engine::Log::Value(error) + "): fetched again");
      source.url = source.remote;
      source.writeCache = true;
      continue;
    }
    if (!error.empty()) {
      Fail(key, kind, source, error);
      co_return;
    }
    // Only what loaded is cached; the callback runs first and may destroy
    // the manager, but the cache is still written.
    const Source written = source;
    Deliver(key, kind, source.serial, std::move(item));
    if (written.writeCache) WriteCache(written, bytes);
    co_return;
  }
}

CacheManager::Loaded CacheManager::LoadItem(ActionType kind, const Source& source, const std::string& bundleName,
                                            const std::string& bytes, std::string* error) {
  Loaded item;
  std::string why;
  switch (kind) {
    case ActionType::Texture:
    case ActionType::Sprite:
      if (auto decoded = engine::Texture::FromImage({}, bytes, &why)) item.texture = CopyOf(*decoded);
      else *error = "cannot decode the image: " + why;
      break;
    case ActionType::Audio:
      item.clip = engine::DecodeAudioClip(bytes, engine::AssetNameFromFile(source.relative), &why);
      if (!item.clip) *error = "cannot decode the audio clip: " + why;
      break;
    case ActionType::Bundle:
      if ((item.bundle = LoadedBundle(bundleName))) break;  // loaded meanwhile, by another download of it
      if (auto* resources = framework::Facade::Instance().GetManager<framework::ResourceManager>(ManagerName::Resource))
        resources->LoadDependencies(bundleName);
      item.bundle = engine::AssetBundle::LoadFromMemory(bytes, &why);
      if (!item.bundle) *error = "cannot load the asset bundle: " + why;
      else if (item.bundle->name != bundleName) Reg().bundlesByFile[bundleName] = item.bundle;
      break;
    case ActionType::File: item.text = bytes; break;
  }
  return item;
}

void CacheManager::Deliver(int32_t key, ActionType kind, uint64_t serial, Loaded item) {
  Registry& reg = Reg();
  switch (kind) {
    case ActionType::Texture:
      if (auto callback = Take(reg.textureDic, key)) callback(std::move(item.texture));
      break;
    case ActionType::Sprite: {
      auto sprite = WholeSprite(std::move(item.texture));
      Unregister(key, serial);
      if (auto callback = Take(reg.spriteDic, key)) callback(std::move(sprite));
      break;
    }
    case ActionType::Audio:
      if (auto callback = Take(reg.audioClipDic, key)) callback(std::move(item.clip));
      break;
    case ActionType::Bundle:
      if (auto callback = Take(reg.bundleDic, key)) callback(std::move(item.bundle));
      break;
    case ActionType::File:
      if (auto callback = Take(reg.fileDic, key)) callback(item.text);
      break;
  }
}

}  // namespace shell
