// Script face of the AnimationClip assets a ClipPlayer hands out (the
// player's class is made from its description,
// engine/ui/animation/animation_components.cpp).
#include "engine/ui/animation/animation_clip.h"
#include "lua/engine_view/described_lua.h"
#include "lua/engine_view/ui_lua.h"

namespace lua {

void BindAnimation(State& state) {
  using engine::AnimationClip;
  // Read-only: clips are shared assets; scripts add events through a player.
  Class<AnimationClip>(state, "AnimationClip")
      .Base<engine::Object>()
      .Property("length", &AnimationClip::length)
      .Property("wrapMode", [](AnimationClip& c) { return c.wrapMode; })
      .Property("eventCount", [](AnimationClip& c) { return static_cast<int>(c.events().size()); })
      .Enum<AnimationClip::WrapMode>("WrapMode", {{"Once", AnimationClip::WrapMode::Once},
                                                  {"Loop", AnimationClip::WrapMode::Loop},
                                                  {"PingPong", AnimationClip::WrapMode::PingPong},
                                                  {"HoldLast", AnimationClip::WrapMode::HoldLast}});
}

}  // namespace lua
