// Script face of the bundle sprites and remote files: WebRequestManager's
// asset operations and the Sprite they hand out (AutoLoadImage's class is
// made from its description).
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "lua/class.h"
#include "lua/value.h"
#include "shell/bindings.h"
#include "shell/net/web_request_manager.h"

namespace shell {

void BindContent(lua::State& state) {
  using S = engine::Sprite;
  lua::Class<S>(state, "Sprite")
      .Base<engine::Object>()
      .Property("width", [](S& s) { return static_cast<double>(s.rect.width); })
      .Property("height", [](S& s) { return static_cast<double>(s.rect.height); })
      .Property("pixelsPerUnit", [](S& s) { return static_cast<double>(s.pixelsPerUnit); });

  using W = WebRequestManager;
  lua::Class<W>(state, "WebRequestManager")
      .Method("HolderLoadSprite", &W::HolderLoadSprite)
      .Method("HolderLoadSpriteFromAB", &W::HolderLoadSpriteFromAB)
      .Method("LoadFile",
              [](W& m, engine::SceneObject* go, const std::string& assetName, lua::Function callBack) {
                // Shared: the waiting list copies its callbacks.
                auto fn = std::make_shared<lua::Function>(std::move(callBack));
                m.LoadFile(go, assetName, [fn](const std::string& text) { fn->Call(text); });
              })
      .Method("GetSprite", &W::GetSprite)
      .Method("PrefsGetString", [](W&, const std::string& key) { return W::PrefsGetString(key); })
      .Method("PrefsSetString",
              [](W&, const std::string& key, const std::string& value) { W::PrefsSetString(key, value); })
      .Method("GameTextTable", [](W&, lua::Table table) { W::GameTextTable(std::move(table)); });
}

}  // namespace shell
