#include "engine/transform.h"

#include <algorithm>

#include "engine/scene.h"

namespace engine {

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[index]->transform();
}

std::vector<Transform*> Transform::children() const {
  std::vector<Transform*> out;
  out.reserve(children_.size());
  for (auto& c : children_) out.push_back(c->transform());
  return out;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty() && at) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    const Transform* next = nullptr;
    for (auto& c : at->children_)
      if (!c->IsDestroyed() && c->name == part) {
        next = c->transform();
        break;
      }
    at = next;
  }
  return const_cast<Transform*>(at);
}

void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->transform()->SetParent(nullptr);
}

int Transform::GetSiblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : (sceneObject()->scene() ? sceneObject()->scene()->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == sceneObject()) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto* list = parent_ ? &parent_->children_ : (sceneObject()->scene() ? &sceneObject()->scene()->roots_ : nullptr);
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](auto& g) { return g.get() == sceneObject(); });
  if (it == list->end()) return;
  auto self = *it;
  list->erase(it);
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Matrix4x4 Transform::localToWorldMatrix() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vector3 Transform::position() const {
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(world) : world);
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
  localRotation_ = parent_ ? parent_->rotation().Inverse() * world : world;
}

Vector3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  return Vector3::Scale(parent_->lossyScale(), localScale_);
}

void Transform::TakeOver(Transform& from) {
  localPosition_ = from.localPosition();
  localRotation_ = from.localRotation_;
  localScale_ = from.localScale_;
  parent_ = from.parent_;
  children_ = std::move(from.children_);
  from.children_.clear();
  for (auto& c : children_) c->transform()->parent_ = this;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  SceneObject* self = sceneObject();
  if (newParent == parent_ && (newParent || self->scene())) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle

  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  const bool wasActive = self->activeInHierarchy();

  std::shared_ptr<SceneObject> keep = self->shared();
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  } else if (Scene* s = self->scene()) {
    s->RemoveRoot(self);
  }
  parent_ = newParent;
  Scene* targetScene = nullptr;
  if (newParent) {
    newParent->children_.push_back(keep);
    targetScene = newParent->sceneObject()->scene();
  } else {
    targetScene = self->scene() ? self->scene() : Scenes::GetActiveScene();
    if (targetScene) targetScene->roots_.push_back(keep);
  }
  if (targetScene != self->scene()) self->SetSceneRecursive(targetScene);

  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
  }
  const bool nowActive = self->activeInHierarchy();
  if (wasActive != nowActive) self->PropagateActivation(nowActive);
}

}  // namespace engine
