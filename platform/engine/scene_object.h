#pragma once
// A scene object: owns its components (the first is its Transform) and,
// through the Transform, its children.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/object.h"

namespace engine {

class Component;
class Behaviour;
class Scene;
class Transform;
class UiRect;

class SceneObject final : public Object {
  APPCRADLE_OBJECT(SceneObject, Object)

 public:
  // A new root object of the active scene, active, with a Transform (or a
  // UiRect when `ui`). The scene owns it.
  static SceneObject* Create(std::string name = "New Game Object", bool ui = false);
  // An object outside every scene: its components stay dormant (no Awake)
  // until it is attached to a scene or to a parent that is in one.
  static std::shared_ptr<SceneObject> CreateDetached(std::string name = "New Game Object", bool ui = false);

  explicit SceneObject(std::string name, bool ui = false);
  ~SceneObject() override;

  std::string tag = "Untagged";
  int layer = 0;

  // Inline (defined at the end of transform.h): every tree walk asks it.
  Transform* transform() const;
  UiRect* uiRect() const;  // null for a plain Transform
  Scene* scene() const;
  bool inScene() const { return scene() != nullptr; }

  void SetActive(bool value);
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeCache_ >= 0 ? activeCache_ == 1 : ComputeActiveInHierarchy(); }
  bool CompareTag(std::string_view t) const { return tag == t; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    if constexpr (std::is_base_of_v<Behaviour, T>) raw->DeclareFrameHooks(T::template FrameHooksOf<T>());
    AddComponent(std::move(component));
    return raw;
  }
  // Adds a made component; runs Awake/OnEnable at once when the object is
  // active in a scene. Adding a UiRect replaces a plain Transform.
  Component* AddComponent(std::shared_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyed()) return t;
    return nullptr;
  }
  // By type name, base types included ("Graphic" finds an Image).
  Component* GetComponent(std::string_view typeName) const;

  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !t->IsDestroyed()) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  // Calls the message method `name` that each component's registered type
  // declares (Message in templates/component_registry.h), with `arg` when
  // it takes a text. False when no component declares it, or when the
  // object is inactive.
  bool SendMessage(std::string_view name, std::string_view arg = {});

  // Active objects of the loaded scenes: by name, or by "a/b/c" path from a
  // root ("/a/b" also accepted).
  static SceneObject* Find(std::string_view nameOrPath);
  static SceneObject* FindWithTag(std::string_view tag);
  static std::vector<SceneObject*> FindSceneObjectsWithTag(std::string_view tag);

  std::shared_ptr<SceneObject> shared() { return std::static_pointer_cast<SceneObject>(shared_from_this()); }

 protected:
  bool OnDestroyObject() override;

 private:
  friend class Transform;
  friend class Scene;
  friend class Player;
  friend class Object;
  friend class Component;
  friend class Behaviour;

  void SetSceneRecursive(Scene* scene);
  // Runs Awake/OnEnable (becoming active) or OnDisable (becoming inactive)
  // for this object and its active children.
  void PropagateActivation(bool nowActive);
  void ActivateComponent(Behaviour* b);
  void DeactivateComponent(Behaviour* b);
  void RemoveComponent(Component* c);
  void ReplaceTransform(std::shared_ptr<Transform> replacement);
  void MarkTreeDestroyed();
  static void RunDestroyHooks(const std::shared_ptr<SceneObject>& go);

  std::vector<std::shared_ptr<Component>> components_;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool destroying_ = false;          // reads as inactive while the destroy hooks run
  mutable int8_t activeCache_ = -1;  // activeInHierarchy: -1 unknown, 0 or 1
  bool ComputeActiveInHierarchy() const;
  void ForgetActive();
};

}  // namespace engine

// The templates above that walk children are defined at the end of
// transform.h, once Transform is complete.
#include "engine/transform.h"
