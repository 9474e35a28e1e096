/*
 * Keeps copies of a prefab for reuse instead of making and destroying one each time.
 * ObjectPoolManager finds a pool by name and forwards to it; the pool hands out the copy returned
 * last, or makes one when none is free. Awake has to run before CreatePool, because each pool
 * takes the shared root at construction. With a null root, copies are made without a parent and
 * released ones are not moved.
 */
#include "framework/object_pool_manager.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"

namespace framework {

// At least one slot is kept, and prefilling stops at the cap: initSize 10 with maxSize 4 makes 4
// copies, and maxSize 0 counts as 1. Each copy passes through Release, so it starts out inactive
// and in free_.
SceneObjectPool::SceneObjectPool(std::string name, engine::SceneObject* poolRoot,
                                 std::shared_ptr<engine::SceneObject> prefab, int initSize, int maxSize)
    : name_(std::move(name)), root_(poolRoot), prefab_(std::move(prefab)), maxSize_(std::max(maxSize, 1)) {
  for (int i = 0; i < std::min(initSize, maxSize_); ++i)
    if (engine::SceneObject* made = Make()) Release(made);
}

engine::SceneObject* SceneObjectPool::Make() {
  if (!prefab_) return nullptr;
  engine::SceneObject* root = root_.Get();
  engine::SceneObject* made = engine::Instantiate(prefab_.get(), root ? root->transform() : nullptr, false);
  if (made) ++countAll_;
  return made;
}

// Out of the (inactive) pool root to the scene root, awake and active.
void SceneObjectPool::TakeOut(engine::SceneObject* go) {
  go->transform()->SetParent(nullptr, false);
  go->SetActive(true);
}

// The cap does not limit this: with maxSize 4, a fifth Get while four copies are out still makes
// one, and only Release trims the surplus. Null means there is no prefab or the copy failed.
engine::SceneObject* SceneObjectPool::Get() {
  while (!free_.empty()) {
    engine::SceneObject* go = free_.back().Get();
    free_.pop_back();
    if (!go) {
      --countAll_;  // destroyed behind the pool's back
      continue;
    }
    TakeOut(go);
    return go;
  }
  engine::SceneObject* made = Make();
  if (made) TakeOut(made);
  return made;
}

bool SceneObjectPool::Release(engine::SceneObject* instance) {
  if (engine::IsNull(instance)) return false;
  // The scan keeps one object from entering free_ twice and being handed to two callers.
  for (auto& f : free_)
    if (f.Get() == instance) {
      engine::Log::Error("Internal error. Trying to destroy object that is already released to pool.");
      return false;
    }
  if (static_cast<int>(free_.size()) >= maxSize_) {
    engine::Object::Destroy(instance);
    --countAll_;
    return false;
  }
  instance->SetActive(false);
  if (engine::SceneObject* root = root_.Get()) instance->transform()->SetParent(root->transform(), false);
  free_.emplace_back(instance);
  return true;
}

void ObjectPoolManager::Awake() {
  engine::SceneObject* root = engine::SceneObject::Create("ObjectPool");
  root->SetActive(false);
  engine::Object::KeepAcrossScenes(root);
  poolRoot_ = root;
}

SceneObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName, int initSize, int maxSize,
                                               std::shared_ptr<engine::SceneObject> prefab) {
  // The sizes and prefab of a repeated call are ignored.
  if (auto* existing = GetPool(poolName)) return existing;
  auto pool = std::make_unique<SceneObjectPool>(poolName, poolRoot_.Get(), std::move(prefab), initSize, maxSize);
  SceneObjectPool* raw = pool.get();
  pools_.emplace(poolName, std::move(pool));
  return raw;
}

SceneObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) {
  auto it = pools_.find(poolName);
  return it == pools_.end() ? nullptr : it->second.get();
}

engine::SceneObject* ObjectPoolManager::Get(const std::string& poolName) {
  SceneObjectPool* pool = GetPool(poolName);
  if (!pool) {
    engine::Log::Warning("ObjectPoolManager: no pool named '" + poolName + "'");
    return nullptr;
  }
  return pool->Get();
}

// Without a pool of that name the object is destroyed, so the caller gives it up either way.
void ObjectPoolManager::Release(const std::string& poolName, engine::SceneObject* instance) {
  if (SceneObjectPool* pool = GetPool(poolName)) pool->Release(instance);
  else engine::Object::Destroy(instance);
}

}  // namespace framework
