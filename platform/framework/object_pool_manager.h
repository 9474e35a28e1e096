#pragma once
// Named pools of scene objects made from a template: Get takes a free copy
// (or makes one), Release deactivates it and keeps it under the pool's root.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/manager_base.h"

namespace engine {
class GameObject;
}

namespace framework {

class GameObjectPool {
 public:
  GameObjectPool(std::string name, engine::GameObject* poolRoot, std::shared_ptr<engine::GameObject> prefab,
                 int initSize, int maxSize);
  engine::GameObject* Get();
  // False (and destroyed instead) when the pool is full or it is not ours.
  bool Release(engine::GameObject* instance);
  int countAll() const { return countAll_; }
  int countInactive() const { return static_cast<int>(free_.size()); }
  const std::string& name() const { return name_; }

 private:
  engine::GameObject* Make();
  static void TakeOut(engine::GameObject* go);
  std::string name_;
  engine::Ref<engine::GameObject> root_;
  std::shared_ptr<engine::GameObject> prefab_;
  int maxSize_;
  int countAll_ = 0;
  std::vector<engine::Ref<engine::GameObject>> free_;
};

class ObjectPoolManager : public Manager {
  APPCRADLE_OBJECT(ObjectPoolManager, Manager)

 public:
  // Replaces nothing: a second pool of the same name returns the first.
  GameObjectPool* CreatePool(const std::string& poolName, int initSize, int maxSize,
                             std::shared_ptr<engine::GameObject> prefab);
  GameObjectPool* GetPool(const std::string& poolName);
  engine::GameObject* Get(const std::string& poolName);
  void Release(const std::string& poolName, engine::GameObject* instance);

  void Awake() override;

 private:
  engine::Ref<engine::GameObject> poolRoot_;
  std::map<std::string, std::unique_ptr<GameObjectPool>> pools_;
};

}  // namespace framework
