// WebRequestManager's asset operations: bundle sprites, remote images and
// files through the download cache, the string preferences and the game's
// text table.
#include <map>
#include <string>
#include <utility>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "framework/resource_manager.h"
#include "shell/content/asset_names.h"
#include "shell/content/cache_manager.h"
#include "shell/content/sprites.h"
#include "shell/i18n/localization_system.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request/web_request_manager.h"

namespace shell {
namespace {

// Joins the waiting list of a download on its way (false), or makes the
// list (true): the caller starts the download then.
template <class Dic, class Entry>
bool FirstToWait(Dic& dic, const std::string& url, Entry entry) {
  // try_emplace leaves an existing list alone, and the entry is queued either way. The first
  // request for a URL returns true with one entry; a second returns false with two, and its caller
  // has nothing more to start.
  auto [it, made] = dic.try_emplace(url);
  it->second.push_back(std::move(entry));
  return made;
}

// The list waiting for `url`, taken out (empty when the manager or the list is gone).
template <class List>
List TakeWaiting(const engine::Ref<WebRequestManager>& self, std::map<std::string, List> WebRequestManager::*dic,
                 const std::string& url) {
  WebRequestManager* m = self.Get();
  if (!m) return {};
  auto& waiting = m->*dic;
  auto it = waiting.find(url);
  if (it == waiting.end()) return {};
  // The list leaves the map before its entries are served. Serving one may ask for the same URL
  // again, and that request must start a new list instead of growing the one being walked.
  List list = std::move(it->second);
  waiting.erase(it);
  return list;
}

}  // namespace

// Drops the lists whose download the cache no longer reports as pending. Left in place, such a
// list would make FirstToWait return false for its URL, and new requests would join it without
// starting a download. That is why the loaders call this before they queue anything.
void WebRequestManager::DropStaleWaitingLists() {
  using Kind = CacheManager::ActionType;
  // Generic because the three waiting maps hold different entry types, while their download maps
  // share one type and the same URL keys.
  auto drop = [](auto& dic, std::map<std::string, WaitingDownload>& downloads, Kind kind) {
    for (auto it = downloads.begin(); it != downloads.end();) {
      if (CacheManager::IsPending(kind, it->second.key)) {
        ++it;
        continue;
      }
      // The waiting list goes first, as its URL is read from the download entry that the next line
      // erases.
      dic.erase(it->first);
      it = downloads.erase(it);
    }
  };
  drop(ImageDic, imageDownloads_, Kind::Sprite);
  drop(fileCallDic, fileDownloads_, Kind::File);
  drop(bundleImageDic, bundleDownloads_, Kind::Bundle);
}

// An image shows what it asked for last: it leaves the list of any other
// URL. When it was the one whose key that list's download runs under and
// is about to ask the cache again (`asksAgain`), the download goes on under
// the key of the next image still waiting.
void WebRequestManager::LeaveOtherImageLists(engine::Image* image, const std::string& url, bool asksAgain) {
  const int32_t key = image->GetInstanceID();
  // The new requests are collected here and made after the loop, because a sprite callback erases
  // from ImageDic and could invalidate the iterator if it ran during the walk.
  std::vector<std::pair<std::string, WaitingDownload>> rekeyed;
  for (auto it = ImageDic.begin(); it != ImageDic.end();) {
    if (it->first == url) {
      ++it;
      continue;
    }
    // References to destroyed images go as well, so whatever remains is alive and front() can be
    // dereferenced below.
    std::erase_if(it->second, [&](const engine::Ref<engine::Image>& ref) {
      engine::Image* img = ref.Get();
      return !img || img == image;
    });
    auto download = imageDownloads_.find(it->first);
    if (it->second.empty()) {
      // With nobody left waiting, the download record goes too; an answer that still arrives finds
      // no record and is ignored.
      if (download != imageDownloads_.end()) imageDownloads_.erase(download);
      it = ImageDic.erase(it);
      continue;
    }
    // Say images 7 and 9 wait for A under key 7, and 7 now asks for B. A's list becomes just 9,
    // its key becomes 9, and A is requested again under 9. An answer to the old request still
    // carries key 7 and is turned away in RequestSprite.
    if (asksAgain && download != imageDownloads_.end() && download->second.key == key) {
      download->second.key = it->second.front().Get()->GetInstanceID();
      rekeyed.emplace_back(it->first, download->second);
    }
    ++it;
  }
  for (const auto& [other, download] : rekeyed) RequestSprite(download.key, other, download.assetName);
}

// Expects imageDownloads_ to hold this URL with this key already, because the callback accepts an
// answer only when both match. The weak reference lets the manager be destroyed while the download
// runs.
void WebRequestManager::RequestSprite(int32_t key, const std::string& url, const std::string& assetName) {
  engine::Ref<WebRequestManager> self(this);
  CacheManager::GetCache()->DownLoad(
      key, url, assetName, CacheManager::SpriteCallback([self, url, key](std::shared_ptr<engine::Sprite> sprite) {
        WebRequestManager* m = self.Get();
        if (!m) return;
        // Superseded after the list moved to another key: that request answers.
        auto download = m->imageDownloads_.find(url);
        if (download == m->imageDownloads_.end() || download->second.key != key) return;
        // Record and list are both removed before any image is touched, so a new request made from
        // SetSprite starts afresh.
        m->imageDownloads_.erase(download);
        const auto waiting = TakeWaiting(self, &WebRequestManager::ImageDic, url);
        // A failed download still empties the list. The images keep what they show, and the next
        // request for the URL starts a new download.
        if (!sprite) return;
        // Each reference is resolved at its turn, since setting one sprite may destroy an image
        // further down the list.
        for (const auto& ref : waiting)
          if (engine::Image* img = ref.Get()) img->SetSprite(sprite);
      }));
}

// Looks for a packaged texture first and falls back to the download cache. On the download path
// the order matters: stale lists are dropped, the image leaves its other lists, and then it joins
// or starts the list for this URL.
void WebRequestManager::HolderLoadSprite(engine::Image* image, const std::string& name) {
  if (engine::IsNull(image)) {
    engine::Log::Error("HolderLoadSprite: no image for " + engine::Log::Value(name));
    return;
  }
  const std::string assetName = ImageAssetName(name);
  const AssetName parts = SplitAssetName(assetName);
  if (!parts.folder.empty()) {
    if (auto* resources = GetResManager()) {
      auto texture = std::dynamic_pointer_cast<engine::Texture>(
          resources->LoadAsset(parts.folder + "_asset", parts.file, engine::Texture::kTypeName));
      if (texture) {
        // The last argument is false because this image makes no cache request here, so a download
        // running under its key can carry on for the other images waiting.
        LeaveOtherImageLists(image, {}, false);  // a download still on its way must not replace it
        if (auto sprite = WholeSprite(std::move(texture)); sprite && !engine::IsNull(image)) image->SetSprite(sprite);
        // A texture that was found ends the search even when no sprite could be made from it; no
        // download follows.
        return;
      }
    }
  }
  const std::string url = VHServerUrls::Instance().graphicsURL + assetName;
  // Runs first so that the next step does not restart downloads that have already ended, and so
  // that a list found for this URL belongs to a live one.
  DropStaleWaitingLists();
  LeaveOtherImageLists(image, url, true);
  if (auto it = ImageDic.find(url); it != ImageDic.end()) {
    for (const auto& ref : it->second)
      if (ref.Get() == image) return;  // already waiting for it
  }
  if (!FirstToWait(ImageDic, url, engine::Ref<engine::Image>(image))) return;
  // Recorded before the request is made, because the callback looks up this entry to decide
  // whether the answer still counts.
  imageDownloads_[url] = {image->GetInstanceID(), assetName};
  try {
    RequestSprite(image->GetInstanceID(), url, assetName);
  } catch (...) {
    // Refused before anything ran: no list may wait for a download never made.
    ImageDic.erase(url);
    imageDownloads_.erase(url);
    throw;
  }
}

// Tries the loaded resources first, then downloads the bundle and takes the sprite from it when it
// arrives.
void WebRequestManager::HolderLoadSpriteFromAB(engine::Image* image, const std::string& bundleName,
                                               const std::string& assetName) {
  if (engine::IsNull(image)) {
    engine::Log::Error("HolderLoadSpriteFromAB: no image for " + engine::Log::Value(bundleName + "/" + assetName));
    return;
  }
  if (!bundleName.empty()) {
    if (auto* resources = GetResManager()) {
      if (auto sprite = std::dynamic_pointer_cast<engine::Sprite>(
              resources->LoadAsset(bundleName, assetName, engine::Sprite::kTypeName))) {
        image->SetSprite(std::move(sprite));
        return;
      }
    }
  }
  // One download per bundle URL, however many images ask while it is on its way.
  const std::string url = VHServerUrls::Instance().graphicsURL + bundleName;
  DropStaleWaitingLists();
  // Images waiting for one bundle may want different sprites from it, so each is queued with its
  // own asset name. The download runs under the ID of the image that came first.
  if (!FirstToWait(bundleImageDic, url, std::make_pair(engine::Ref<engine::Image>(image), assetName))) return;
  const int32_t key = image->GetInstanceID();
  bundleDownloads_[url] = {key, bundleName};
  engine::Ref<WebRequestManager> self(this);
  try {
    CacheManager::GetCache()->DownLoad(
        key, url, bundleName, CacheManager::BundleCallback([self, url](std::shared_ptr<engine::AssetBundle> bundle) {
          // Cleared whether or not the bundle arrived. Without a bundle the list is still taken
          // out, and its images are left unchanged.
          if (WebRequestManager* m = self.Get()) m->bundleDownloads_.erase(url);
          for (const auto& [ref, asset] : TakeWaiting(self, &WebRequestManager::bundleImageDic, url)) {
            // A sprite set before may have destroyed the bundle's other images.
            auto sprite = bundle && bundle->isLoaded() ? bundle->LoadAsset<engine::Sprite>(asset) : nullptr;
            if (engine::Image* img = ref.Get(); img && sprite) img->SetSprite(std::move(sprite));
          }
        }));
  } catch (...) {
    bundleImageDic.erase(url);
    bundleDownloads_.erase(url);
    throw;
  }
}

// The callback runs before this returns when the text is among the packaged resources, and
// otherwise when the download answers. Without a scene object it is not called at all. The
// object's ID is the key of the cache request.
void WebRequestManager::LoadFile(engine::SceneObject* go, const std::string& assetName, FileCallback callBack) {
  engine::Log::Info("LoadFile:assetName-->" + engine::Log::Value(assetName));
  if (engine::IsNull(go)) {
    engine::Log::Error("LoadFile: no scene object for " + engine::Log::Value(assetName));
    return;
  }
  const AssetName parts = SplitAssetName(assetName);
  if (!parts.folder.empty()) {
    engine::Log::Info("LoadFile-->" + engine::Log::Value(parts.folder) + "--->" + engine::Log::Value(parts.file));
    if (auto* resources = GetResManager()) {
      if (auto text = std::dynamic_pointer_cast<engine::TextResource>(
              resources->LoadAsset(parts.folder, parts.file, engine::TextResource::kTypeName))) {
        callBack(text->text());
        return;
      }
    }
  }
  const std::string url = VHServerUrls::Instance().graphicsURL + assetName;
  DropStaleWaitingLists();
  // There is no test for duplicates: a callback handed in twice while the file is on its way is
  // called twice.
  if (!FirstToWait(fileCallDic, url, std::move(callBack))) return;
  fileDownloads_[url] = {go->GetInstanceID(), assetName};
  engine::Ref<WebRequestManager> self(this);
  try {
    CacheManager::GetCache()->DownLoad(go->GetInstanceID(), url, assetName,
                                       CacheManager::FileCallback([self, url](const std::string& text) {
                                         if (WebRequestManager* m = self.Get()) m->fileDownloads_.erase(url);
                                         // The callbacks run in the order they were queued, all
                                         // with the same text.
                                         for (const auto& fn : TakeWaiting(self, &WebRequestManager::fileCallDic, url))
                                           fn(text);
                                       }));
  } catch (...) {
    // When the request itself throws, the list and its record are taken back, so a later call for
    // this URL starts over instead of waiting on nothing.
    fileCallDic.erase(url);
    fileDownloads_.erase(url);
    throw;
  }
}

std::shared_ptr<engine::Sprite> WebRequestManager::GetSprite(const std::string& assetName) {
  // An entry that holds a null sprite counts as missing and is logged like an unknown name.
  // Nothing is loaded here.
  if (auto it = spriteDic.find(assetName); it != spriteDic.end() && it->second) return it->second;
  engine::Log::Error(assetName + ":not at pool");
  return nullptr;
}

std::string WebRequestManager::PrefsGetString(const std::string& key) { return engine::Preferences::GetString(key); }

void WebRequestManager::PrefsSetString(const std::string& key, const std::string& value) {
  engine::Preferences::SetString(key, value);
}

void WebRequestManager::GameTextTable(lua::Table textTable) {
  LocalizationSystem::Instance().InitContentTable(std::move(textTable));
}

}  // namespace shell
