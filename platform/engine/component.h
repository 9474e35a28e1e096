#pragma once
// Components live on a SceneObject, which owns them. Behaviour adds the
// life-cycle hooks, frame routines and schedules. Named messages reach the
// message methods of a component's registered description
// (templates/component_registry.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"

namespace engine {

class SceneObject;
class Transform;

class Component : public Object {
 public:
  static constexpr const char* kTypeName = "Component";
  const char* GetTypeName() const override { return kTypeName; }
  bool IsA(std::string_view t) const override { return t == kTypeName || Object::IsA(t); }

  SceneObject* sceneObject() const { return sceneObject_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <class T>
  T* GetComponent() const;
  Component* GetComponent(std::string_view typeName) const;

 protected:
  Component() = default;
  bool OnDestroyObject() override;

 protected:
  SceneObject* sceneObject_ = nullptr;

 private:
  friend class SceneObject;
  friend class Player;
};

class Behaviour : public Component {
 public:
  static constexpr const char* kTypeName = "Behaviour";
  const char* GetTypeName() const override { return kTypeName; }
  bool IsA(std::string_view t) const override { return t == kTypeName || Component::IsA(t); }
  ~Behaviour() override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  // Life-cycle hooks, in the order the engine calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnQuit() {}
  // Change notices from the tree, sent to active and enabled components
  // after the change: the object's UiRect changed size; the object (or one
  // above it) moved to another parent; its list of children changed.
  virtual void OnDimensionsChanged() {}
  virtual void OnParentChanged() {}
  virtual void OnChildrenChanged() {}

  // Routines run from the first suspension on once per frame; they stop when
  // the component is destroyed or its object is deactivated.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);

  // Scheduled calls, by name, in scaled time. interval < 0: once.
  void Schedule(std::string name, std::function<void()> fn, float delay);
  void Repeat(std::string name, std::function<void()> fn, float delay, float interval);
  void CancelRepeat();
  void CancelRepeat(std::string_view name);
  bool IsRepeating(std::string_view name) const;
  bool IsRepeating() const;

  bool awoken() const { return awoken_; }

  // Runs one life-cycle hook of `b`. A hook that throws is logged
  // ("Exception in Type.Hook on 'name': ...") and the engine goes on with
  // the other components: one faulty component must not stop a frame, or
  // the activation of the objects around it.
  static void RunHook(Behaviour* b, const char* hook, void (Behaviour::*fn)());

 protected:
  bool OnDestroyObject() override;

 public:
  bool started() const { return started_; }

 private:
  friend class SceneObject;
  friend class Player;
  // OnDestroy, once, for an awoken component.
  void RunOnDestroy();
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroyHookRan_ = false;
  int registryIndex_ = -1;
};

}  // namespace engine

#include "engine/scene_object.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return sceneObject_ ? sceneObject_->GetComponent<T>() : nullptr;
}
// Inline: each frame pass asks it of every component.
inline bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && sceneObject_ && sceneObject_->activeInHierarchy() && !IsDestroyed();
}
}  // namespace engine
