// Script face of the Sprite that WebRequestManager's asset operations hand
// out (AutoLoadImage's class is made from its description).
#include <memory>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "lua/class.h"
#include "lua/value.h"
#include "shell/bindings.h"

namespace shell {

void BindContent(lua::State& state) {
  using S = engine::Sprite;
  lua::Class<S>(state, "Sprite")
      .Base<engine::Object>()
      .Property("width", [](S& s) { return static_cast<double>(s.rect.width); })
      .Property("height", [](S& s) { return static_cast<double>(s.rect.height); })
      .Property("pixelsPerUnit", [](S& s) { return static_cast<double>(s.pixelsPerUnit); });
}

}  // namespace shell
