/*
 * Works out what the canvas groups on an object and its ancestors allow together. Each query hands
 * a visitor to one shared upward walk, which skips groups that are not active and enabled.
 */
#include "engine/ui/canvas_group.h"

#include "engine/scene_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

// Walks the enabled groups from `object` up, stopping after one that
// ignores its parents; `visit` returns false to stop early.
template <class Visit>
void ForEachGroup(const SceneObject* object, Visit&& visit) {
  for (const Transform* t = object ? object->transform() : nullptr; t; t = t->parent()) {
    for (const auto& c : t->sceneObject()->components()) {
      auto* group = dynamic_cast<const CanvasGroup*>(c.get());
      if (!group || !group->isActiveAndEnabled()) continue;
      // The overriding group is visited before the walk ends, so its own values still count.
      if (!visit(*group) || group->overridesParents) return;
    }
  }
}

}  // namespace

bool CanvasGroup::AllowsInteraction(const SceneObject* object) {
  bool allowed = true;
  // The assignment doubles as the visitor's result: the first false ends the walk.
  ForEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.interactable; });
  return allowed;
}

bool CanvasGroup::AllowsRaycasts(const SceneObject* object) {
  bool allowed = true;
  ForEachGroup(object, [&](const CanvasGroup& g) { return allowed = g.blocksHits; });
  return allowed;
}

float CanvasGroup::Alpha(const SceneObject* object) {
  float alpha = 1;
  ForEachGroup(object, [&](const CanvasGroup& g) {
    // Alphas multiply: 0.5 under 0.5 gives 0.25.
    alpha *= g.alpha;
    return true;
  });
  return alpha;
}

}  // namespace engine
