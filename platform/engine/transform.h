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

  // True for a UiRect: asked for every object a hit test or a layout walks,
  // where a type-name comparison shows.
  bool isUiRect() const { return isUiRect_; }
  Transform* parent() const { return parent_; }
  // Levels from a root down to its deepest object. Every walk of a tree
  // stays within the stack because no tree grows deeper.
  static constexpr int kMaxDepth = 1000;
  // worldPositionStays keeps the world position, rotation and scale. False,
  // and nothing changes, when the move would make a cycle or a tree deeper
  // than kMaxDepth.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  int depth() const;  // 1 for a root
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

  // Every setter marks what depends on it dirty (the world placement of
  // this transform and its subtree) and sends the change notices; reads
  // recompute a cached value only after a change.
  virtual Vector3 localPosition() const { return localPosition_; }
  virtual void SetLocalPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void SetLocalRotation(Quaternion q);
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Quaternion::Euler(degrees)); }
  Vector3 localScale() const { return localScale_; }
  void SetLocalScale(Vector3 s);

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

  // False once the cached world placement is up to date (tests and
  // benchmarks see what a change invalidated).
  bool worldDirty() const { return worldDirty_; }

 protected:
  // Copies the local values and tree links of `from` (used when a plain
  // Transform is replaced by a UiRect).
  void TakeOver(Transform& from);
  // This transform and its subtree moved in the world.
  void MarkWorldDirty();
  // The parent's rectangle (or the parent itself) changed: a UiRect lays
  // itself out again and lists the ones whose size changed.
  virtual void ParentLayoutChanged(std::vector<std::weak_ptr<SceneObject>>* resized) { (void)resized; }
  // Sends the dimension notices collected by ParentLayoutChanged.
  static void NotifyResized(const std::vector<std::weak_ptr<SceneObject>>& resized);
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();

 private:
  friend class SceneObject;
  friend class Scene;
  friend class UiRect;
  // Moves this object under `newParent`, or to the roots of `rootScene`.
  void Reattach(Transform* newParent, Scene* rootScene, bool worldPositionStays);
  // Makes this object a root of `scene`, wherever it hangs now.
  void MoveToRootOf(Scene* scene);
  void UpdateWorld() const;

  Transform* parent_ = nullptr;
  bool isUiRect_ = false;  // set by UiRect's constructor
  std::vector<std::shared_ptr<SceneObject>> children_;
  mutable Matrix4x4 localToWorld_;
  mutable Quaternion worldRotation_;
  mutable Vector3 lossyScale_ = Vector3::one();
  mutable bool worldDirty_ = true;  // when set, set in the whole subtree too
};

// Sends a change notice (Behaviour::OnDimensionsChanged, OnParentChanged,
// OnChildrenChanged) to the awoken, active and enabled behaviours of `go`.
void NotifyComponents(SceneObject* go, void (Behaviour::*hook)());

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

inline Transform* SceneObject::transform() const { return static_cast<Transform*>(components_.front().get()); }

}  // namespace engine
