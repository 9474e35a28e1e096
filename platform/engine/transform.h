#pragma once
// Position, rotation and scale of an object, and its place in the tree.
// A Transform owns its children's SceneObjects.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Transform : public Component {
  APPCRADLE_OBJECT(Transform, Component)

 public:
  Transform() = default;

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world position, rotation and scale.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  bool IsChildOf(const Transform* other) const;  // true for itself too

  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  std::vector<Transform*> children() const;
  // Child by name, or a "/" path of names below this one.
  Transform* Find(std::string_view path) const;
  void DetachChildren();

  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  virtual Vector3 localPosition() const { return localPosition_; }
  virtual void SetLocalPosition(Vector3 p) { localPosition_ = p; }
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q) { localRotation_ = q; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) { localRotation_ = Quaternion::Euler(degrees); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s) { localScale_ = s; }

  Vector3 position() const;
  void SetPosition(Vector3 world);
  Quaternion rotation() const;
  void SetRotation(Quaternion world);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
  Vector3 lossyScale() const;

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(Vector3 local) const { return localToWorldMatrix().MultiplyPoint(local); }
  Vector3 InverseTransformPoint(Vector3 world) const { return worldToLocalMatrix().MultiplyPoint(world); }
  void Translate(Vector3 delta) { SetLocalPosition(localPosition() + delta); }

 protected:
  // Copies the local values and tree links of `from` (used when a plain
  // Transform is replaced by a UiRect).
  void TakeOver(Transform& from);
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();

 private:
  friend class SceneObject;
  friend class Scene;
  Transform* parent_ = nullptr;
  std::vector<std::shared_ptr<SceneObject>> children_;
};

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (auto& child : transform()->children_)
    if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (auto& child : transform()->children_)
    for (T* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* c = t->sceneObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace engine
