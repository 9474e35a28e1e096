/*
 * Plays and stops clips on its own object or on a child, as told by the text of a clip's event.
 * The text is a child path, a label, a clip name or a sound, depending on the method. Calls for a
 * child are passed to the controller on that child, and unknown paths or clips are mostly ignored.
 * Script callbacks are run last, from a clone.
 */
#include "shell/anim/vh_ani_controller.h"

#include <string>

#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui_rect.h"
#include "framework/managers.h"
#include "framework/sound_manager.h"
#include "lua/state.h"

namespace shell {
namespace {

// An empty text counts as blank too, since the search then finds nothing.
bool Blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

}  // namespace

void VHAniController::Awake() { ani = sceneObject()->GetComponent<engine::ClipPlayer>(); }

// The script's functions go with the component.
void VHAniController::OnDestroy() {
  shootCallBack = lua::Function();
  outCallBack = lua::Function();
}

// The clip is looked up under the object's name: "idle" on an object named "dragon" plays
// "dragon-idle". An unknown clip leaves whatever is playing alone.
void VHAniController::playAnimation(std::string_view name) {
  engine::ClipPlayer* player = ani.Get();
  if (!player) return;
  const std::string clip = sceneObject()->name + "-" + std::string(name);
  if (player->IsPlaying(clip)) player->Stop();  // so that it starts again from its beginning
  else if (!player->GetClip(clip)) return;
  player->Play(clip);
}

// The words may stand anywhere in the label, so "hit_2" counts, and a label with both words still
// makes one call.
void VHAniController::labels(std::string_view text) {
  if (!shootCallBack) return;
  if (text.find("hit") == std::string_view::npos && text.find("shoot") == std::string_view::npos) return;
  lua::Function call = shootCallBack.Clone();  // the callback may replace itself or destroy this object
  call.Call();
}

VHAniController* VHAniController::ChildController(std::string_view path) const {
  engine::Transform* child = transform()->Find(path);
  return child ? child->sceneObject()->GetComponent<VHAniController>() : nullptr;
}

void VHAniController::play(std::string_view path) {
  if (Blank(path)) return;
  engine::Transform* child = transform()->Find(path);
  if (!child || !child->sceneObject() || child->sceneObject()->IsDestroyed()) return;
  // Tests the start of the whole path, so "particle_1" qualifies but "fx/particle_1" doesn't.
  if (path.starts_with("particle_")) {
    if (engine::Transform* particle = child->Find("particle")) {
      // Without a UI rectangle both ranges shrink to zero and the particle goes to the child's
      // origin.
      const engine::UiRect* area = child->sceneObject()->uiRect();
      const float width = area ? area->rect().width : 0.f, height = area ? area->rect().height : 0.f;
      const float x = engine::Random::Range(0.f, width);
      const float y = engine::Random::Range(0.f, height);
      particle->SetLocalPosition({x, y, 0});
    }
  }
  if (auto* controller = child->sceneObject()->GetComponent<VHAniController>()) controller->Play();
}

void VHAniController::Play() {
  if (engine::ClipPlayer* player = ani.Get()) player->Play();
}

void VHAniController::stop(std::string_view path) {
  // A blank path and a path that matches no child both stop this object's own player. A child that
  // is found but has no controller stops nothing, yet the callback below still runs.
  engine::Transform* child = Blank(path) ? nullptr : transform()->Find(path);
  if (child) {
    if (auto* controller = child->sceneObject()->GetComponent<VHAniController>()) controller->Stop();
  } else {
    Stop();
  }
  if (!outCallBack) return;
  lua::Function call = outCallBack.Clone();
  call.Call();
}

void VHAniController::Stop() {
  if (engine::ClipPlayer* player = ani.Get()) player->Stop();
}

// "arm=idle" has the controller on the child "arm" run playAnimation("idle"), which adds that
// child's name as a prefix. Without "=" the text is the full clip name on this object, and a
// running clip isn't stopped first.
void VHAniController::gotoAndPlay(std::string_view text) {
  if (const size_t eq = text.find('='); eq != std::string_view::npos) {
    if (VHAniController* controller = ChildController(text.substr(0, eq)))
      controller->playAnimation(text.substr(eq + 1));
    return;
  }
  engine::ClipPlayer* player = ani.Get();
  if (player && player->GetClip(text)) player->Play(text);
}

// "sfx/coin" plays the sound "coin": the part before the "/" is the
// authoring tool's folder.
void VHAniController::playSound(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return;
  std::string_view name = text.substr(slash + 1);
  // Drops anything after a second "/": "sfx/coin/2" also plays "coin".
  name = name.substr(0, name.find('/'));
  if (auto* sound = dynamic_cast<framework::SoundManager*>(framework::Managers::GetSoundManager()))
    sound->PlaySound(std::string(name));
}

}  // namespace shell
