/*
 * Keeps the transform tree: who hangs under whom, in what order, and where each one stands in the
 * world. Setters store local values and mark the subtree dirty; a world read goes through
 * UpdateWorld, which recomputes from the nearest clean ancestor down. SetParent and MoveToRootOf
 * both go through Reattach, which relinks the tree first and sends notices last, because a notice
 * may run code that changes the tree again. Parents hold their children by shared pointer and
 * children point back with a plain pointer, so both sides have to be changed together.
 */
#include "engine/transform.h"

#include <algorithm>

#include "engine/scene.h"

namespace engine {

namespace {
// Lists `go` and everything below it, parents before children. The pointers are weak, so the list
// keeps nothing alive when a notice destroys part of the subtree.
void CollectSubtree(const std::shared_ptr<SceneObject>& go, std::vector<std::weak_ptr<SceneObject>>* out) {
  out->push_back(go);
  const Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) CollectSubtree(t->GetChild(i)->sceneObject()->shared(), out);
}
}  // namespace

// Calls `hook` on the awoken, active and enabled behaviours of `go`. The
// hooks may change or destroy anything: the walk holds what it visits.
void NotifyComponents(SceneObject* go, void (Behaviour::*hook)()) {
  if (IsNull(go) || !go->activeInHierarchy()) return;
  // What is here now, held weakly; an object's few components fit on the
  // stack, so a notice allocates nothing.
  std::weak_ptr<Component> inline_[8];
  std::vector<std::weak_ptr<Component>> heap;
  const auto& list = go->components();
  std::weak_ptr<Component>* comps = inline_;
  if (list.size() > std::size(inline_)) {
    heap.assign(list.begin(), list.end());
    comps = heap.data();
  } else {
    std::copy(list.begin(), list.end(), inline_);
  }
  // The copy and this count are both fixed before the first hook runs, so a component added by a
  // hook gets no notice in this round.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    // The lock keeps the component alive while its own hook runs, even if that hook removes it.
    auto c = comps[i].lock();
    if (!c || c->IsDestroyed()) continue;
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken() && b->isActiveAndEnabled()) (b->*hook)();
  }
}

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
  // An empty part is skipped, so "a//b" finds what "a/b" does, and an empty path gives this
  // transform. Among children of one name the first that is not destroyed wins; the search does
  // not go back to try another when the rest of the path fails below it.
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

// SetParent takes the child out of children_, which is what ends the loop. Taking from the back
// turns the order round: A, B, C join the scene's roots as C, B, A.
void Transform::DetachChildren() {
  while (!children_.empty()) children_.back()->transform()->SetParent(nullptr);
}

int Transform::GetSiblingIndex() const {
  const auto& list =
      parent_ ? parent_->children_ : (sceneObject()->scene() ? sceneObject()->scene()->roots_ : children_);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == sceneObject()) return static_cast<int>(i);
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto* list = parent_ ? &parent_->children_ : (sceneObject()->scene() ? &sceneObject()->scene()->roots_ : nullptr);
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [&](auto& g) { return g.get() == sceneObject(); });
  if (it == list->end()) return;
  const int from = static_cast<int>(it - list->begin());
  auto self = *it;
  list->erase(it);
  // The index counts places after the object was taken out. In A, B, C, D, moving A to 2 leaves B,
  // C, D and gives B, C, A, D.
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, std::move(self));
  if (index != from && parent_) NotifyComponents(parent_->sceneObject(), &Behaviour::OnChildrenChanged);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::MarkWorldDirty() {
  if (worldDirty_) return;  // its subtree is dirty already
  worldDirty_ = true;
  for (auto& c : children_) c->transform()->MarkWorldDirty();
}

void Transform::UpdateWorld() const {
  if (!worldDirty_) return;
  const Matrix4x4 local = Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
  if (parent_) {
    // Parents first: a clean transform under a dirty ancestor would break the rule that lets
    // MarkWorldDirty stop early.
    parent_->UpdateWorld();
    localToWorld_ = parent_->localToWorld_ * local;
    worldRotation_ = parent_->worldRotation_ * localRotation_;
    lossyScale_ = Vector3::Scale(parent_->lossyScale_, localScale_);
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
    lossyScale_ = localScale_;
  }
  worldDirty_ = false;
}

void Transform::SetLocalPosition(Vector3 p) {
  if (p == localPosition_) return;
  localPosition_ = p;
  MarkWorldDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
  if (q == localRotation_) return;
  localRotation_ = q;
  MarkWorldDirty();
}

void Transform::SetLocalScale(Vector3 s) {
  if (s == localScale_) return;
  localScale_ = s;
  MarkWorldDirty();
}

Matrix4x4 Transform::localToWorldMatrix() const {
  UpdateWorld();
  return localToWorld_;
}

Vector3 Transform::position() const {
  UpdateWorld();
  return localToWorld_.MultiplyPoint(Vector3{});
}

void Transform::SetPosition(Vector3 world) {
  SetLocalPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint(world) : world);
}

Quaternion Transform::rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void Transform::SetRotation(Quaternion world) {
  SetLocalRotation(parent_ ? parent_->rotation().Inverse() * world : world);
}

Vector3 Transform::lossyScale() const {
  UpdateWorld();
  return lossyScale_;
}

void Transform::TakeOver(Transform& from) {
  localPosition_ = from.localPosition();
  localRotation_ = from.localRotation_;
  localScale_ = from.localScale_;
  parent_ = from.parent_;
  children_ = std::move(from.children_);
  from.children_.clear();
  worldDirty_ = true;
  // The children's back pointers still name `from`, so each is pointed here. The parent's list
  // needs no change, as it holds SceneObjects and not transforms.
  for (auto& c : children_) {
    c->transform()->parent_ = this;
    c->transform()->MarkWorldDirty();
  }
}

void Transform::NotifyResized(const std::vector<std::weak_ptr<SceneObject>>& resized) {
  for (auto& weak : resized)
    if (auto go = weak.lock(); go && !go->IsDestroyed()) NotifyComponents(go.get(), &Behaviour::OnDimensionsChanged);
}

int Transform::depth() const {
  int levels = 1;
  for (const Transform* t = parent_; t; t = t->parent_) ++levels;
  return levels;
}

namespace {
// Levels of the subtree below and including `top`, without recursion.
int SubtreeLevels(const Transform* top) {
  int deepest = 0;
  std::vector<std::pair<const Transform*, int>> stack{{top, 1}};
  while (!stack.empty()) {
    auto [t, level] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, level);
    for (int i = 0; i < t->childCount(); ++i) stack.emplace_back(t->GetChild(i), level + 1);
  }
  return deepest;
}
}  // namespace

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  SceneObject* self = sceneObject();
  // With no parent now and none wanted, an object outside any scene still goes on, to become a
  // root of the active scene.
  if (newParent == parent_ && (newParent || self->scene())) return true;
  if (newParent && newParent->IsChildOf(this)) return false;  // would make a cycle
  // A subtree of 3 levels fits under a parent at depth 997, giving 1000, but not at 998.
  if (newParent && newParent->depth() + SubtreeLevels(this) > kMaxDepth) return false;
  Scene* rootScene = self->scene() ? self->scene() : Scenes::GetActiveScene();
  Reattach(newParent, newParent ? nullptr : rootScene, worldPositionStays);
  return true;
}

void Transform::MoveToRootOf(Scene* scene) {
  if (!parent_ && sceneObject()->scene() == scene) return;
  Reattach(nullptr, scene, true);
}

void Transform::Reattach(Transform* newParent, Scene* rootScene, bool worldPositionStays) {
  SceneObject* self = sceneObject();
  // Read before any link changes: after that, the placement would be worked out from the new
  // parent.
  const Vector3 worldPos = position();
  const Quaternion worldRot = rotation();
  const Vector3 worldScale = lossyScale();
  const bool wasActive = self->activeInHierarchy();

  // Taking the object out of its old list may drop the last other reference to it, so `keep` holds
  // it until the end.
  std::shared_ptr<SceneObject> keep = self->shared();
  std::shared_ptr<SceneObject> oldParent = parent_ ? parent_->sceneObject()->shared() : nullptr;
  if (parent_) {
    auto& list = parent_->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  } else if (Scene* s = self->scene()) {
    s->RemoveRoot(self);
  }
  parent_ = newParent;
  Scene* targetScene = rootScene;
  if (newParent) {
    newParent->children_.push_back(keep);
    targetScene = newParent->sceneObject()->scene();
  } else if (targetScene) {
    targetScene->roots_.push_back(keep);
  }
  if (targetScene != self->scene()) self->SetSceneRecursive(targetScene);
  self->ForgetActive();

  MarkWorldDirty();
  std::vector<std::weak_ptr<SceneObject>> resized;
  ParentLayoutChanged(&resized);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
    // World scale 2 under a parent scaled 4 gives 0.5. A parent axis scaled to 0 cannot be divided
    // out, so the world value is used as the local one.
    auto div = [](float a, float b) { return b == 0 ? a : a / b; };
    SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  const bool nowActive = self->activeInHierarchy();
  if (wasActive != nowActive) self->PropagateActivation(nowActive);

  // The notices, once the tree is in its new shape: the moved subtree, the
  // resized rectangles, then the old and the new parent.
  std::vector<std::weak_ptr<SceneObject>> subtree;
  CollectSubtree(keep, &subtree);
  for (auto& weak : subtree)
    if (auto go = weak.lock(); go && !go->IsDestroyed()) NotifyComponents(go.get(), &Behaviour::OnParentChanged);
  NotifyResized(resized);
  if (oldParent && !oldParent->IsDestroyed()) NotifyComponents(oldParent.get(), &Behaviour::OnChildrenChanged);
  // An earlier notice may have destroyed the object or moved it on, in which case the new parent
  // has not gained a child.
  if (newParent && !keep->IsDestroyed() && keep->transform()->parent_ == newParent)
    NotifyComponents(newParent->sceneObject(), &Behaviour::OnChildrenChanged);
}

}  // namespace engine
