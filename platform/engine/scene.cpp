/*
 * Keeps a list of owning pointers to root objects and attaches, lists and destroys them. Attaching
 * a detached tree puts it in the list, then sets its scene, then runs activation, so Awake hooks
 * already see a placed object. The Scenes functions look up the current Player's scenes and give
 * null or an empty list without one.
 */
#include "engine/scene.h"

#include <algorithm>

#include "engine/player.h"
#include "engine/scene_object.h"

namespace engine {

std::vector<SceneObject*> Scene::GetRootSceneObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(roots_.size());
  // The result is a snapshot, so roots may be added or removed while it is walked; its pointers do
  // not own.
  for (auto& r : roots_)
    if (!r->IsDestroyed()) out.push_back(r.get());
  return out;
}

void Scene::AddRootObject(std::shared_ptr<SceneObject> object) {
  if (!object || object->IsDestroyed()) return;
  if (object->scene() || object->transform()->parent()) {
    object->transform()->MoveToRootOf(this);  // from wherever it hangs, this scene's included
    return;
  }
  SceneObject* raw = object.get();
  roots_.push_back(std::move(object));
  raw->SetSceneRecursive(this);
  if (raw->activeInHierarchy()) raw->PropagateActivation(true);
}

void Scene::AddRootObjects(std::vector<std::shared_ptr<SceneObject>> objects) {
  std::vector<std::weak_ptr<SceneObject>> added;
  for (auto& object : objects) {
    if (!object || object->IsDestroyed()) continue;
    if (object->scene() || object->transform()->parent()) {
      AddRootObject(std::move(object));
      continue;
    }
    // Held weakly: the scene owns the object now, and an earlier hook may free it before its turn.
    added.push_back(object);
    SceneObject* raw = object.get();
    roots_.push_back(std::move(object));
    raw->SetSceneRecursive(this);
  }
  // An Awake may destroy, move or deactivate the others: each is checked
  // when its turn comes (waking twice does nothing).
  for (auto& weak : added) {
    auto object = weak.lock();
    if (object && !object->IsDestroyed() && object->activeInHierarchy()) object->PropagateActivation(true);
  }
}

void Scene::RemoveRoot(SceneObject* object) {
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == object; }), roots_.end());
}

void Scene::DestroyAll() {
  // Roots may create or destroy others in their hooks: take them one by one.
  while (!roots_.empty()) {
    // This copy keeps the root alive through its own removal from the list. One still last
    // afterwards is popped, so the loop makes progress.
    auto root = roots_.back();
    Object::DestroyImmediate(root.get());
    if (!roots_.empty() && roots_.back() == root) roots_.pop_back();
  }
}

namespace Scenes {
Scene* GetActiveScene() {
  auto* p = Player::CurrentOrNull();
  return p ? p->activeScene() : nullptr;
}

Scene* GetKeepAcrossScenesScene() {
  auto* p = Player::CurrentOrNull();
  return p ? p->keptScene() : nullptr;
}

std::vector<Scene*> GetLoadedScenes() {
  std::vector<Scene*> out;
  if (auto* p = Player::CurrentOrNull()) {
    if (p->activeScene()) out.push_back(p->activeScene());
    if (p->keptScene()) out.push_back(p->keptScene());
  }
  return out;
}
}  // namespace Scenes

}  // namespace engine
