// Script face of the bundle sprites and remote files: the Sprite that
// WebRequestManager's asset operations hand out, and AutoLoadImage.
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/graphics/image.h"
#include "lua/class.h"
#include "lua/engine_view/described_lua.h"
#include "lua/value.h"
#include "shell/bindings.h"
#include "shell/content/auto_load_image.h"

namespace shell {

void BindContent(lua::State& state) {
  if (!engine::ComponentRegistry::Find(AutoLoadImage::kTypeName)) RegisterContent();
  lua::BindDescribed(state, AutoLoadImage::kTypeName);
  using S = engine::Sprite;
  lua::Class<S>(state, "Sprite")
      .Base<engine::Object>()
      .Property("width", [](S& s) { return static_cast<double>(s.rect.width); })
      .Property("height", [](S& s) { return static_cast<double>(s.rect.height); })
      .Property("pixelsPerUnit", [](S& s) { return static_cast<double>(s.pixelsPerUnit); });
}

}  // namespace shell
