#pragma once
// Named pools of scene objects made from a template: Get takes a free copy
// (or makes one), Release deactivates it and keeps it under the pool's root.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/manager_base.h"

namespace engine {
class SceneObject;
}

namespace framework {

class SceneObjectPool {
 public:
  SceneObjectPool(std::string name, engine::SceneObject* poolRoot, std::shared_ptr<engine::SceneObject> prefab,
                  int initSize, int maxSize);
  engine::SceneObject* Get();
  // False (and destroyed instead) when the pool is full or it is not ours.
  bool Release(engine::SceneObject* instance);
  int countAll() const { return countAll_; }
  int countInactive() const { return static_cast<int>(free_.size()); }
  const std::string& name() const { return name_; }

 private:
  engine::SceneObject* Make();
  static void TakeOut(engine::SceneObject* go);
  std::string name_;
  engine::Ref<engine::SceneObject> root_;
  std::shared_ptr<engine::SceneObject> prefab_;
  int maxSize_;
  int countAll_ = 0;
  std::vector<engine::Ref<engine::SceneObject>> free_;
};

class ObjectPoolManager : public Manager {
  APPCRADLE_OBJECT(ObjectPoolManager, Manager)

 public:
  // Replaces nothing: a second pool of the same name returns the first.
  SceneObjectPool* CreatePool(const std::string& poolName, int initSize, int maxSize,
                              std::shared_ptr<engine::SceneObject> prefab);
  SceneObjectPool* GetPool(const std::string& poolName);
  engine::SceneObject* Get(const std::string& poolName);
  void Release(const std::string& poolName, engine::SceneObject* instance);

  void Awake() override;

 private:
  engine::Ref<engine::SceneObject> poolRoot_;
  std::map<std::string, std::unique_ptr<SceneObjectPool>> pools_;
};

}  // namespace framework
