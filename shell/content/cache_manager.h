#pragma once
// The download cache: remote images, audio clips, asset bundles and text
// files fetched once and kept under the data folder's "Cache" folder.
//
// A caller names an item by its URL (where to fetch it, escaped where a URL
// cannot hold a character) and its identifier path (where it lives in the
// cache, leading "/" dropped). A cached file is read through "file:///" and
// never written again; a network download is written after its callback has
// run, through a temporary file renamed into place, so the cache never holds
// half a file. Only what loaded is written: an image that decodes, a clip
// that decodes, a bundle that opens, a text that is not empty. A failed,
// cut, stalled, oversized (servers.max_download_bytes) or unloadable
// download writes nothing and fails its request as a network failure does.
// A cached file that does not load is deleted, logged and fetched again; a
// cached file reached through a symbolic link is not read (nor written).
//
// Each request belongs to a caller key (normally the instance id of the
// object waiting for it) and one of five kinds, told apart by the callback's
// type. Per kind and key at most one callback is pending:
//   Texture, Audio, Bundle, File: a second request for a pending key throws
//     CacheRequestError and starts nothing;
//   Sprite: a second request supersedes the first, whose callback is called
//     with nothing at once.
// Who is told on failure: Sprite callers get nothing (null), File callers
// the text {"results":false}; Texture, Audio and Bundle callers are not told
// (the error is logged).
//
// A new load for a key stops the routine still running for that key, of
// whatever kind (its callback then stays pending).
//
// An identifier path that would leave the cache folder (a ".." segment, a
// NUL byte, a path still absolute once its leading "/" are dropped) or names
// no file ("" or only "/") throws CacheRequestError; nothing is registered
// or written. The Lua faces turn
// the exception into a Lua error for the calling script.
//
// Callbacks run on the main thread from the manager's frame routines, at most
// once; a callback may destroy anything, the manager included.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/routine.h"
#include "framework/manager_base.h"

namespace engine {
class AssetBundle;
class AudioClip;
class Sprite;
class Texture;
class WebRequest;
}  // namespace engine

namespace shell {

// A download request refused before anything started.
class CacheRequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CacheManager : public framework::Manager {
  APPCRADLE_OBJECT(CacheManager, framework::Manager)
 public:
  enum class ActionType : int32_t { Texture = 0, Sprite = 1, Audio = 2, Bundle = 3, File = 4 };

  using TextureCallback = std::function<void(std::shared_ptr<engine::Texture>)>;
  using SpriteCallback = std::function<void(std::shared_ptr<engine::Sprite>)>;
  using AudioCallback = std::function<void(std::shared_ptr<engine::AudioClip>)>;
  using BundleCallback = std::function<void(std::shared_ptr<engine::AssetBundle>)>;
  using FileCallback = std::function<void(const std::string&)>;

  // What a failed text-file download delivers.
  static constexpr const char* kFailedFileText = "{\"results\":false}";

  // A download that receives less than `stallBytes` in `stallSeconds` (real
  // seconds on the engine clock) has stalled and fails, as the content
  // update's downloads do.
  static inline float stallSeconds = 30;
  static inline uint64_t stallBytes = 1024;

  // The instance; when there is none (or it was destroyed, by a scene
  // change for instance) a new scene object "CacheManager" is made with the
  // component. Its destruction stops its downloads and drops the callbacks
  // still pending (never called), so their keys are free again.
  static CacheManager* GetCache();

  // Registers `callback` under (instanceId, kind) and starts loading; returns
  // at once. Throws CacheRequestError as described above. An empty URL
  // starts nothing and leaves the callback registered.
  void DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId, TextureCallback callback);
  void DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId, SpriteCallback callback);
  void DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId, AudioCallback callback);
  void DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId, BundleCallback callback);
  void DownLoad(int32_t instanceId, const std::string& url, const std::string& identifyId, FileCallback callback);

  // The cache folder: Util.DataPath + "Cache" (no trailing "/").
  const std::string& cachePath() const { return cachePath_; }

  // A callback of that kind is pending under the key.
  static bool IsPending(ActionType kind, int32_t instanceId);
  // Pending callbacks of every kind.
  static size_t PendingCount();

  void Awake() override;
  void OnDestroy() override;

 private:
  struct Source {
    std::string url;          // what the request fetches
    std::string remote;       // the item's normalised URL, fetched when the cached file does not load
    std::string root;         // the cache folder
    std::string relative;     // the item's file below it
    bool writeCache = false;  // fetched from the network: written once delivered
    uint64_t serial = 0;      // tells this load's routine registration from a later one
  };
  void Load(int32_t instanceId, const std::string& url, const std::string& identifyId, ActionType kind);
  // What a download made of its bytes (one member set, by kind).
  struct Loaded {
    std::shared_ptr<engine::Texture> texture;
    std::shared_ptr<engine::AudioClip> clip;
    std::shared_ptr<engine::AssetBundle> bundle;
    std::string text;
  };
  engine::Routine Fetch(int32_t instanceId, ActionType kind, Source source);
  static engine::Routine Receive(std::string url, std::string* bytes, std::string* error);
  static Loaded LoadItem(ActionType kind, const Source& source, const std::string& bundleName, const std::string& bytes,
                         std::string* error);
  static void Deliver(int32_t instanceId, ActionType kind, uint64_t serial, Loaded item);
  // Who is told what when a download fails.
  static void Fail(int32_t instanceId, ActionType kind, const Source& source, const std::string& error);
  static void WriteCache(const Source& source, const std::string& bytes);

  std::string cachePath_;
};

}  // namespace shell
