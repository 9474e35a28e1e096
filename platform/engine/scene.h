#pragma once
// Scenes own their root objects. The active scene receives new objects; the
// "KeepAcrossScenes" scene keeps what survives scene loads.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class AsyncOperation;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  std::vector<SceneObject*> GetRootSceneObjects() const;
  int rootCount() const { return static_cast<int>(roots_.size()); }

  // Attaches a detached object (and its tree) as a root; its components wake.
  void AddRootObject(std::shared_ptr<SceneObject> object);
  // Attaches several at once; they wake in order once all are in the scene,
  // so each one's Awake can find the others.
  void AddRootObjects(std::vector<std::shared_ptr<SceneObject>> objects);
  // Destroys every root at once (their OnDestroy hooks run).
  void DestroyAll();

 private:
  friend class Transform;
  friend class SceneObject;
  friend class Object;
  void RemoveRoot(SceneObject* object);
  std::string name_;
  std::vector<std::shared_ptr<SceneObject>> roots_;
};

namespace Scenes {
Scene* GetActiveScene();
Scene* GetKeepAcrossScenesScene();
// Every loaded scene, the active one first.
std::vector<Scene*> GetLoadedScenes();

// Replaces the active scene with the scene template `scenes/<name>.json` of
// the application package, at the end of the current frame. Objects marked
// KeepAcrossScenes stay.
void LoadScene(const std::string& name);
std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
}  // namespace Scenes

}  // namespace engine
