// The one description of VHAniController and CameraGroup. The controller's
// frame actions are message methods, so a clip's timed events reach them by
// name (SendMessage) with their text.
#include "shell/anim/animation_components.h"

#include <string>
#include <string_view>
#include <utility>

#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "shell/anim/camera_group.h"
#include "shell/anim/vh_ani_controller.h"

namespace shell {

void RegisterAnimationControl() {
  using V = VHAniController;
  engine::RegisterComponent<V, engine::Behaviour>()
      .Method("playAnimation", &V::playAnimation)
      .Message("labels", &V::labels)
      .Message("play", &V::play)
      .Message("Play", &V::Play)
      .Message("stop", &V::stop)
      .Message("Stop", &V::Stop)
      .Method("stop", &V::Stop)  // stop() with no text: no callback
      .Message("gotoAndPlay", &V::gotoAndPlay)
      .Message("playSound", &V::playSound)
      .ScriptValue(
          "ani", [](V& v) { return v.ani.Get(); }, [](V& v, engine::ClipPlayer* player) { v.ani = player; })
      .ScriptValue(
          "shootCallBack", [](V& v) -> const lua::Function& { return v.shootCallBack; },
          [](V& v, lua::Function fn) { v.shootCallBack = std::move(fn); })
      .ScriptValue(
          "outCallBack", [](V& v) -> const lua::Function& { return v.outCallBack; },
          [](V& v, lua::Function fn) { v.outCallBack = std::move(fn); });

  using G = CameraGroup;
  engine::RegisterComponent<G, engine::Behaviour>()
      .Field("renderTex", &G::renderTex)
      .Field("offset", &G::offset)
      .ScriptProperty(
          "curX", [](const G& g) { return g.curX; }, [](G& g, float x) { g.curX = x; });
}

}  // namespace shell
