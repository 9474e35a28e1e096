#pragma once
// Settings shared by a UI subtree: its alpha, whether its controls take
// input and whether its graphics catch pointer hits. Groups combine down
// the tree (alpha multiplies, a false anywhere above wins) up to a group
// that ignores the groups above it.
#include "engine/component.h"

namespace engine {

class SceneObject;

class CanvasGroup : public Behaviour {
  APPCRADLE_OBJECT(CanvasGroup, Behaviour)

 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksHits = true;
  bool overridesParents = false;

  // What the groups at and above `object` allow together.
  static bool AllowsInteraction(const SceneObject* object);
  static bool AllowsRaycasts(const SceneObject* object);
  static float Alpha(const SceneObject* object);

  // Groups alive: with none the raycast does not look for them.
  static int liveCount() { return live_; }
  CanvasGroup() { ++live_; }
  ~CanvasGroup() override { --live_; }

 private:
  static inline int live_ = 0;  // main thread only, like the scene
};

}  // namespace engine
