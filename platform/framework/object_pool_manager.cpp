#include "framework/object_pool_manager.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/templates/instantiate.h"

namespace framework {

GameObjectPool::GameObjectPool(std::string name, engine::GameObject* poolRoot,
                               std::shared_ptr<engine::GameObject> prefab, int initSize, int maxSize)
    : name_(std::move(name)), root_(poolRoot), prefab_(std::move(prefab)), maxSize_(std::max(maxSize, 1)) {
  for (int i = 0; i < std::min(initSize, maxSize_); ++i)
    if (engine::GameObject* made = Make()) Release(made);
}

engine::GameObject* GameObjectPool::Make() {
  if (!prefab_) return nullptr;
  engine::GameObject* root = root_.Get();
  engine::GameObject* made = engine::Instantiate(prefab_.get(), root ? root->transform() : nullptr, false);
  if (made) ++countAll_;
  return made;
}

// Out of the (inactive) pool root to the scene root, awake and active.
void GameObjectPool::TakeOut(engine::GameObject* go) {
  go->transform()->SetParent(nullptr, false);
  go->SetActive(true);
}

engine::GameObject* GameObjectPool::Get() {
  while (!free_.empty()) {
    engine::GameObject* go = free_.back().Get();
    free_.pop_back();
    if (!go) {
      --countAll_;  // destroyed behind the pool's back
      continue;
    }
    TakeOut(go);
    return go;
  }
  engine::GameObject* made = Make();
  if (made) TakeOut(made);
  return made;
}

bool GameObjectPool::Release(engine::GameObject* instance) {
  if (engine::IsNull(instance)) return false;
  for (auto& f : free_)
    if (f.Get() == instance) {
      engine::Debug::LogError("Internal error. Trying to destroy object that is already released to pool.");
      return false;
    }
  if (static_cast<int>(free_.size()) >= maxSize_) {
    engine::Object::Destroy(instance);
    --countAll_;
    return false;
  }
  instance->SetActive(false);
  if (engine::GameObject* root = root_.Get()) instance->transform()->SetParent(root->transform(), false);
  free_.emplace_back(instance);
  return true;
}

void ObjectPoolManager::Awake() {
  engine::GameObject* root = engine::GameObject::Create("ObjectPool");
  root->SetActive(false);
  engine::Object::DontDestroyOnLoad(root);
  poolRoot_ = root;
}

GameObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName, int initSize, int maxSize,
                                              std::shared_ptr<engine::GameObject> prefab) {
  if (auto* existing = GetPool(poolName)) return existing;
  auto pool = std::make_unique<GameObjectPool>(poolName, poolRoot_.Get(), std::move(prefab), initSize, maxSize);
  GameObjectPool* raw = pool.get();
  pools_.emplace(poolName, std::move(pool));
  return raw;
}

GameObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) {
  auto it = pools_.find(poolName);
  return it == pools_.end() ? nullptr : it->second.get();
}

engine::GameObject* ObjectPoolManager::Get(const std::string& poolName) {
  GameObjectPool* pool = GetPool(poolName);
  if (!pool) {
    engine::Debug::LogWarning("ObjectPoolManager: no pool named '" + poolName + "'");
    return nullptr;
  }
  return pool->Get();
}

void ObjectPoolManager::Release(const std::string& poolName, engine::GameObject* instance) {
  if (GameObjectPool* pool = GetPool(poolName)) pool->Release(instance);
  else engine::Object::Destroy(instance);
}

}  // namespace framework
