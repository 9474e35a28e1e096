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
  List list = std::move(it->second);
  waiting.erase(it);
  return list;
}

}  // namespace

void WebRequestManager::HolderLoadSprite(engine::Image* image, const std::string& name) {
  if (engine::IsNull(image)) {
    engine::Log::Error("HolderLoadSprite: no image for " + name);
    return;
  }
  const std::string assetName = ImageAssetName(name);
  const AssetName parts = SplitAssetName(assetName);
  if (!parts.folder.empty()) {
    if (auto* resources = GetResManager()) {
      auto texture = std::dynamic_pointer_cast<engine::Texture>(
          resources->LoadAsset(parts.folder + "_asset", parts.file, engine::Texture::kTypeName));
      if (texture) {
        if (auto sprite = WholeSprite(std::move(texture)); sprite && !engine::IsNull(image)) image->SetSprite(sprite);
        return;
      }
    }
  }
  const std::string url = VHServerUrls::Instance().graphicsURL + assetName;
  if (!FirstToWait(ImageDic, url, engine::Ref<engine::Image>(image))) return;
  engine::Ref<WebRequestManager> self(this);
  try {
    CacheManager::GetCache()->DownLoad(
        image->GetInstanceID(), url, assetName,
        CacheManager::SpriteCallback([self, url](std::shared_ptr<engine::Sprite> sprite) {
          const auto waiting = TakeWaiting(self, &WebRequestManager::ImageDic, url);
          if (!sprite) return;
          for (const auto& ref : waiting)
            if (engine::Image* img = ref.Get()) img->SetSprite(sprite);
        }));
  } catch (...) {
    // Refused before anything ran: no list may wait for a download never made.
    ImageDic.erase(url);
    throw;
  }
}

void WebRequestManager::HolderLoadSpriteFromAB(engine::Image* image, const std::string& bundleName,
                                               const std::string& assetName) {
  if (engine::IsNull(image)) {
    engine::Log::Error("HolderLoadSpriteFromAB: no image for " + bundleName + "/" + assetName);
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
  engine::Ref<engine::Image> target(image);
  CacheManager::GetCache()->DownLoad(
      image->GetInstanceID(), VHServerUrls::Instance().graphicsURL + bundleName, bundleName,
      CacheManager::BundleCallback([target, assetName](std::shared_ptr<engine::AssetBundle> bundle) {
        auto sprite = bundle->LoadAsset<engine::Sprite>(assetName);
        if (engine::Image* img = target.Get(); img && sprite) img->SetSprite(std::move(sprite));
      }));
}

void WebRequestManager::LoadFile(engine::SceneObject* go, const std::string& assetName, FileCallback callBack) {
  engine::Log::Info("LoadFile:assetName-->" + assetName);
  if (engine::IsNull(go)) {
    engine::Log::Error("LoadFile: no scene object for " + assetName);
    return;
  }
  const AssetName parts = SplitAssetName(assetName);
  if (!parts.folder.empty()) {
    engine::Log::Info("LoadFile-->" + parts.folder + "--->" + parts.file);
    if (auto* resources = GetResManager()) {
      if (auto text = std::dynamic_pointer_cast<engine::TextResource>(
              resources->LoadAsset(parts.folder, parts.file, engine::TextResource::kTypeName))) {
        callBack(text->text());
        return;
      }
    }
  }
  const std::string url = VHServerUrls::Instance().graphicsURL + assetName;
  if (!FirstToWait(fileCallDic, url, std::move(callBack))) return;
  engine::Ref<WebRequestManager> self(this);
  try {
    CacheManager::GetCache()->DownLoad(go->GetInstanceID(), url, assetName,
                                       CacheManager::FileCallback([self, url](const std::string& text) {
                                         for (const auto& fn : TakeWaiting(self, &WebRequestManager::fileCallDic, url))
                                           fn(text);
                                       }));
  } catch (...) {
    fileCallDic.erase(url);
    throw;
  }
}

std::shared_ptr<engine::Sprite> WebRequestManager::GetSprite(const std::string& assetName) {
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
