/*
 * Describes ClipPlayer to the component registry and ties ".anim" files to the clip reader. Script
 * calls either forward to the player's own methods, which answer an unknown clip name with false,
 * null or no effect, or go through StateOf, which throws. The second kind reads and writes the
 * clip's state directly, so a new time or speed counts from the next phase on.
 */
#include "engine/ui/animation/animation_components.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/animation/clip_player.h"

namespace engine {

namespace {

// Scripts asking for a clip the player lacks get an error naming both.
ClipState& StateOf(ClipPlayer& player, std::string_view name) {
  if (ClipState* s = player.GetState(name)) return *s;
  // A player without an object is reported with an empty object name, so building the message does
  // not itself fail.
  throw std::runtime_error("ClipPlayer of '" + Log::Value(player.sceneObject() ? player.sceneObject()->name : "") +
                           "' has no clip named '" + Log::Value(name) + "'");
}

}  // namespace

// The list before the default, which joins the list or picks from it.
void RegisterAnimationComponents() {
  // Were "clip" set first, SetClips would then empty the list and drop a default whose name is not
  // among the new clips.
  RegisterComponent<ClipPlayer, Behaviour>()
      .Property("clips", &ClipPlayer::clips, &ClipPlayer::SetClips)
      .Property("clip", &ClipPlayer::clip, &ClipPlayer::SetClip)
      .Field("playAutomatically", &ClipPlayer::playAutomatically)
      .ScriptProperty("isPlaying", &ClipPlayer::isPlaying)
      .ScriptProperty("clipCount", &ClipPlayer::clipCount)
      .Method("Play", [](ClipPlayer& p) { return p.Play(); })
      .Method("Play", [](ClipPlayer& p, std::string_view name) { return p.Play(name); })
      .Method("Stop", [](ClipPlayer& p) { p.Stop(); })
      .Method("Stop", [](ClipPlayer& p, std::string_view name) { p.Stop(name); })
      .Method("IsPlaying", &ClipPlayer::IsPlaying)
      .Method("GetClip", &ClipPlayer::GetClip)
      .Method("AddClip",
              [](ClipPlayer& p, AnimationClip* clip, std::string_view name) {
                // shared_from_this below needs a real object, so null is turned away here.
                if (!clip) return false;
                // Shares ownership with the clip's existing holders. A new shared_ptr made from
                // the raw pointer would count separately and delete the clip twice.
                return p.AddClip(std::static_pointer_cast<AnimationClip>(clip->shared_from_this()), name);
              })
      .Method("AddEvent",
              [](ClipPlayer& p, float time, std::string_view function, std::string_view text) {
                return p.AddEvent({time, std::string(function), std::string(text)});
              })
      .Method("GetLength", [](ClipPlayer& p, std::string_view name) { return StateOf(p, name).length(); })
      .Method("GetTime", [](ClipPlayer& p, std::string_view name) { return static_cast<float>(StateOf(p, name).time); })
      .Method("SetTime", [](ClipPlayer& p, std::string_view name, float t) { StateOf(p, name).time = t; })
      .Method("GetSpeed", [](ClipPlayer& p, std::string_view name) { return StateOf(p, name).speed; })
      .Method("SetSpeed", [](ClipPlayer& p, std::string_view name, float s) { StateOf(p, name).speed = s; })
      .Method("GetNormalizedTime",
              [](ClipPlayer& p, std::string_view name) { return StateOf(p, name).normalizedTime(); })
      .Method("SetNormalizedTime",
              [](ClipPlayer& p, std::string_view name, float t) { StateOf(p, name).SetNormalizedTime(t); });

  RegisterAssetType(AnimationClip::kTypeName, {".anim"},
                    [](const std::string& name, const std::string& bytes, std::string* error) {
                      // A null clip stays null through the cast, so a failed read reaches the
                      // caller with the fault in `error`.
                      return std::static_pointer_cast<Object>(AnimationClip::FromJson(name, bytes, error));
                    });
}

}  // namespace engine
