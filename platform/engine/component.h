#pragma once
// Components live on a SceneObject, which owns them. Behaviour adds the
// life-cycle hooks, frame routines and schedules. Named messages reach the
// message methods of a component's registered description
// (templates/component_registry.h).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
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

  // The per-frame hooks a class overrides, so that frames pass over the
  // components whose hooks do nothing (most UI components override none).
  // Set where the class is known: SceneObject::AddComponent<T> and a
  // registered type's factory; a component made elsewhere runs all three.
  enum FrameHook : uint8_t { kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4, kAllFrameHooks = 7 };
  template <class T>
  static constexpr uint8_t FrameHooksOf();
  uint8_t frameHooks() const { return frameHooks_; }
  // Before the component is added to its object.
  void DeclareFrameHooks(uint8_t hooks) { frameHooks_ = hooks; }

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
  uint8_t frameHooks_ = kAllFrameHooks;
  int registryIndex_ = -1;
};

namespace detail {
// True unless the class's hook is visibly Behaviour's own: an override, or
// one this code cannot see (a protected override), counts as its own.
using PlainHook = void (Behaviour::*)();
template <class T>
inline constexpr bool kOwnFixedUpdate = !requires { requires std::is_same_v<decltype(&T::FixedUpdate), PlainHook>; };
template <class T>
inline constexpr bool kOwnUpdate = !requires { requires std::is_same_v<decltype(&T::Update), PlainHook>; };
template <class T>
inline constexpr bool kOwnLateUpdate = !requires { requires std::is_same_v<decltype(&T::LateUpdate), PlainHook>; };
}  // namespace detail

template <class T>
constexpr uint8_t Behaviour::FrameHooksOf() {
  static_assert(std::is_base_of_v<Behaviour, T>);
  return (detail::kOwnFixedUpdate<T> ? kFixedUpdateHook : 0) | (detail::kOwnUpdate<T> ? kUpdateHook : 0) |
         (detail::kOwnLateUpdate<T> ? kLateUpdateHook : 0);
}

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
