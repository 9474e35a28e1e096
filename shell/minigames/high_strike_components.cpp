// The one description of HighStrikeBridge, and the threshold asset it names.
#include <utility>

#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "shell/minigames/high_strike_bridge.h"

namespace shell {

// HammerAnimationConfig and Keyframe are described before the component whose config and curve
// fields are made of them.
void RegisterHighStriker() {
  RegisterHammerAnimationConfig();
  engine::DefineStruct<engine::Keyframe>("Keyframe", [](auto& s) {
    s.Field("time", &engine::Keyframe::time)
        .Field("value", &engine::Keyframe::value)
        .Field("inTangent", &engine::Keyframe::inTangent)
        .Field("outTangent", &engine::Keyframe::outTangent);
  });
  using H = HighStrikeBridge;
  // Of the methods, only Play is offered here; BarCount and Digit stay on the C++ side. animEnd
  // goes through a getter that lends the held function and a setter that takes over the new one in
  // place of the old.
  engine::RegisterComponent<H, engine::Behaviour>()
      .Field("startIndex", &H::startIndex)
      .Field("bars", &H::bars)
      .Field("scoresTrans", &H::scoresTrans)
      .Field("curve", &H::curve)
      .Field("config", &H::config)
      .Field("scores", &H::scores)
      .Method("Play", &H::Play)
      .ScriptValue(
          "animEnd", [](H& h) -> const lua::Function& { return h.animEnd; },
          [](H& h, lua::Function fn) { h.animEnd = std::move(fn); });
}

}  // namespace shell
