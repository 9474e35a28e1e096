// The one description of the three wheels: template fields, the function
// scripts hand for the end of a spin, and Init/Play (the subclasses' Play
// by segment beside the base's by angles).
#include <utility>

#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "shell/minigames/roulette_bridge.h"

namespace shell {

void RegisterRouletteBridges() {
  using R = RouletteBridge;
  engine::RegisterComponent<R, engine::Behaviour>()
      .Field("scroller", &R::scroller)
      .Field("spinDuration", &R::spinDuration)
      .Field("spinRound", &R::spinRound)
      .Method("Play", static_cast<void (R::*)(engine::Vector3)>(&R::Play))
      .ScriptValue(
          "RotateEnd", [](R& r) -> const lua::Function& { return r.RotateEnd; },
          [](R& r, lua::Function fn) { r.RotateEnd = std::move(fn); });
  // A subclass's Play by segment sits beside the base's Play by angles.
  engine::RegisterComponent<CasinoRouletteBridge, R>()
      .Method("Init", &CasinoRouletteBridge::Init)
      .Method("Play", static_cast<void (CasinoRouletteBridge::*)(int)>(&CasinoRouletteBridge::Play))
      .Method("Play", [](CasinoRouletteBridge& b, engine::Vector3 angles) { b.RouletteBridge::Play(angles); });
  engine::RegisterComponent<PrizeWheelBridge, R>()
      .Method("Init", &PrizeWheelBridge::Init)
      .Method("Play", static_cast<void (PrizeWheelBridge::*)(int, int)>(&PrizeWheelBridge::Play))
      .Method("Play", [](PrizeWheelBridge& b, engine::Vector3 angles) { b.RouletteBridge::Play(angles); });
}

}  // namespace shell
