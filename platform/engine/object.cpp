/*
 * Hands out instance ids and carries out destruction and the move to the kept scene. Destroy
 * queues the object with the running Player, which later calls DestroyImmediate; with no Player it
 * is called at once.
 */
#include "engine/object.h"

#include <atomic>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene.h"
#include "engine/scene_object.h"

namespace engine {
namespace {
std::atomic<int32_t> g_nextInstanceId{1};
}

Object::Object(std::string n) : name(std::move(n)), instanceId_(g_nextInstanceId++) {}
Object::~Object() = default;

void Object::Destroy(Object* object, float delay) {
  if (IsNull(object) || object->destroyPending_) return;
  if (auto* player = Player::CurrentOrNull()) {
    // A delayed request leaves the flag unset, so a later Destroy without delay still gets through
    // and takes effect sooner.
    if (delay <= 0) object->destroyPending_ = true;
    player->ScheduleDestroy(object, delay);
  } else {
    DestroyImmediate(object);
  }
}

void Object::DestroyImmediate(Object* object) {
  if (IsNull(object)) return;
  auto keep = object->shared_from_this();  // the hooks may drop the last owner
  // When the hook returns false, destroyed_ is not set here and Refs keep reading the object.
  if (object->OnDestroyObject()) object->destroyed_ = true;
}

void Object::KeepAcrossScenes(Object* object) {
  if (IsNull(object)) return;
  SceneObject* go = dynamic_cast<SceneObject*>(object);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(object)) go = c->sceneObject();
  if (!go) return;
  Transform* root = go->transform()->root();
  Scene* target = Scenes::GetKeepAcrossScenesScene();
  SceneObject* rootObject = root->sceneObject();
  if (!target || rootObject->scene() == target) return;
  if (rootObject != go)
    Log::Warning("KeepAcrossScenes only works for root SceneObjects; keeping the root of '" + go->name + "'");
  // Holds the root alive between leaving the old scene's list and joining the new one.
  auto keep = rootObject->shared();
  if (Scene* from = rootObject->scene()) from->RemoveRoot(rootObject);
  target->roots_.push_back(keep);
  rootObject->SetSceneRecursive(target);
}

}  // namespace engine
