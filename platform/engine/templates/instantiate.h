#pragma once
// Copies of live objects and of prefab assets.
//
//   auto prefab = BuiltinResources::Load<SceneObject>("Prefabs/Coin");  // a detached template object
//   SceneObject* coin = Instantiate(prefab.get(), parentTransform);
//
// The whole copy is built detached and then attached, so every component's
// Awake runs after all fields and references of the tree are set; then
// OnEnable, in tree order. References into the copied tree point at the
// copies; references outside it keep their targets. Persistent listeners are
// copied (their targets remapped the same way); run-time listeners are not.
// The copy is named like the original + "(Clone)".
//
// Every component of the original must be of a registered type
// (component_registry.h); otherwise nothing is made and the error is logged.
#include <memory>
#include <string>
#include <type_traits>

#include "engine/math.h"
#include "engine/scene_object.h"

namespace engine {

// At the root of the active scene, where the original is in the world.
SceneObject* Instantiate(const SceneObject* original);
// Under `parent` (the scene root when null). With worldPositionStays the
// copy keeps the original's world position, rotation and scale; otherwise
// its local ones.
SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays = false);
// At a world position and rotation, at the scene root or under `parent`.
SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation,
                         Transform* parent = nullptr);

// The copy of a component's object; returns the copy's matching component.
Component* InstantiateComponent(const Component* original, Transform* parent, bool worldPositionStays);

template <class T>
requires std::is_base_of_v<Component, T> T* Instantiate(const T* original, Transform* parent = nullptr,
                                                        bool worldPositionStays = false) {
  return static_cast<T*>(InstantiateComponent(original, parent, worldPositionStays));
}

// The copy, detached and dormant, named exactly like the original. Null and
// the error (logged when `error` is null) when a component cannot be copied.
std::shared_ptr<SceneObject> CloneDetached(const SceneObject& original, std::string* error = nullptr);

}  // namespace engine
