/*
 * Locates objects for automated input and gives the pixel to aim at. Text search walks active
 * objects depth first, parents before children, through the active scene and then the kept one,
 * and stops at the first match.
 */
#include "engine/ui/automation/find_objects.h"

#include "engine/player.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen_point.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"

namespace engine::Automation {
namespace {

SceneObject* FindTextBelow(SceneObject& object, std::string_view text) {
  // An inactive object ends the search of its whole branch, since nothing below it can be active
  // in the hierarchy.
  if (!object.activeInHierarchy()) return nullptr;
  for (const auto& c : object.components())
    if (auto* t = dynamic_cast<const Text*>(c.get()); t && t->isActiveAndEnabled() && t->text() == text) return &object;
  const Transform* transform = object.transform();
  for (int i = 0; transform && i < transform->childCount(); ++i)
    if (Transform* child = transform->GetChild(i))
      if (SceneObject* found = FindTextBelow(*child->sceneObject(), text)) return found;
  return nullptr;
}

}  // namespace

SceneObject* FindByPath(std::string_view path) { return path.empty() ? nullptr : SceneObject::Find(path); }

SceneObject* FindByText(std::string_view text) {
  Player* player = Player::CurrentOrNull();
  if (!player) return nullptr;
  for (Scene* scene : {player->activeScene(), player->keptScene()}) {
    if (!scene) continue;
    for (SceneObject* root : scene->GetRootSceneObjects())
      if (SceneObject* found = root ? FindTextBelow(*root, text) : nullptr) return found;
  }
  return nullptr;
}

std::optional<Vector2> ScreenCenterOf(const SceneObject& object) {
  const UiRect* rect = object.uiRect();
  const Canvas* canvas = object.GetComponentInParent<Canvas>();
  if (!rect || !canvas) return std::nullopt;
  // The middle of the rectangle is used, not the object's position, which lies at the pivot.
  const Vector3 world = rect->TransformPoint({rect->rect().center().x, rect->rect().center().y, 0});
  // The root canvas decides the camera, also for a nested canvas; eventCamera is null for an
  // overlay.
  return ScreenPoint::FromWorldPoint(canvas->rootCanvas()->eventCamera(), world);
}

}  // namespace engine::Automation
