/*
 * Holds an object's components with the transform in the first slot, and drives their lifecycle
 * down the tree. Activity is a cached flag that depends on the object, its scene and its parents;
 * a change is pushed through components and children as Awake, OnEnable or OnDisable. Destruction
 * goes in order: disable, destroy hooks, mark the tree, unlink from parent or scene. Since hooks
 * may destroy, move or deactivate objects, the walks take snapshots and check again as they go.
 */
#include "engine/scene_object.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/scene.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {
std::shared_ptr<Transform> MakeTransform(bool ui) {
  if (ui) return std::make_shared<UiRect>();
  return std::make_shared<Transform>();
}
}  // namespace

SceneObject::SceneObject(std::string n, bool ui) : Object(std::move(n)) {
  auto t = MakeTransform(ui);
  t->sceneObject_ = this;
  // The transform fills the first slot here, directly, because AddComponent already relies on
  // there being one.
  components_.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::Create(std::string name, bool ui) {
  auto go = CreateDetached(std::move(name), ui);
  SceneObject* raw = go.get();
  if (Scene* s = Scenes::GetActiveScene()) s->AddRootObject(std::move(go));
  else Log::Error("SceneObject::Create without a running Player; '" + raw->name + "' is lost");
  return raw;
}

std::shared_ptr<SceneObject> SceneObject::CreateDetached(std::string name, bool ui) {
  return std::make_shared<SceneObject>(std::move(name), ui);
}


UiRect* SceneObject::uiRect() const { return dynamic_cast<UiRect*>(transform()); }

Scene* SceneObject::scene() const { return scene_; }

// Read by every frame pass for every component: cached, and forgotten for
// the subtree when the object's activity, place, scene or destruction
// changes. A known value implies a known parent, so forgetting stops at the
// first object that knows nothing.
bool SceneObject::ComputeActiveInHierarchy() const {
  // An object failing its own conditions is cached as inactive without asking the parent; that
  // answer stays right whatever changes above it.
  bool active = activeSelf_ && scene_ && !destroying_ && !IsDestroyed();
  if (active)
    if (const Transform* p = transform()->parent()) active = p->sceneObject()->activeInHierarchy();
  activeCache_ = active ? 1 : 0;
  return active;
}

void SceneObject::ForgetActive() {
  if (activeCache_ < 0) return;
  activeCache_ = -1;
  for (auto& child : transform()->children_) child->ForgetActive();
}

void SceneObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  // Read before the flip, since hooks run only on a real change: switching off a child of an
  // inactive parent gives false both times and calls nothing.
  const bool before = activeInHierarchy();
  activeSelf_ = value;
  ForgetActive();
  const bool after = activeInHierarchy();
  if (before != after) PropagateActivation(after);
}

void SceneObject::ActivateComponent(Behaviour* b) {
  if (IsNull(b)) return;
  if (!b->awoken_) {
    // Set before the hook, so an Awake that triggers another activation cannot run it twice.
    b->awoken_ = true;
    if (auto* p = Player::CurrentOrNull()) p->Register(b);
    Behaviour::RunHook(b, "Awake", &Behaviour::Awake);
    // Awake may have destroyed the component or deactivated its object, in which case OnEnable
    // must not follow.
    if (IsNull(b) || !activeInHierarchy()) return;
  }
  // A disabled component is woken but gets no OnEnable; the flag lets OnDisable run only after an
  // OnEnable.
  if (b->enabled_ && !b->enableCalled_) {
    b->enableCalled_ = true;
    Behaviour::RunHook(b, "OnEnable", &Behaviour::OnEnable);
  }
}

void SceneObject::DeactivateComponent(Behaviour* b) {
  if (IsNull(b)) return;
  if (b->enableCalled_) {
    b->enableCalled_ = false;
    Behaviour::RunHook(b, "OnDisable", &Behaviour::OnDisable);
  }
  // After OnDisable, so routines which that hook starts are stopped too.
  if (auto* p = Player::CurrentOrNull()) p->routines().StopAll(b);
}

void SceneObject::PropagateActivation(bool nowActive) {
  auto keep = shared();
  // Components and children added by the hooks are handled by AddComponent
  // and SetParent themselves; walk what is here now.
  std::vector<std::weak_ptr<Component>> comps;
  for (auto& c : components_) comps.push_back(c);
  for (auto& weak : comps) {
    auto c = weak.lock();
    // A hook that switched the object back has already run its own propagation; going on would
    // apply the outdated state.
    if (!c || activeInHierarchy() != nowActive) break;
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      if (nowActive) ActivateComponent(b);
      else DeactivateComponent(b);
    }
  }
  std::vector<std::weak_ptr<SceneObject>> kids;
  for (auto& k : transform()->children_) kids.push_back(k);
  for (auto& weak : kids) {
    auto child = weak.lock();
    // A child switched off by itself was inactive before and still is, so it gets no hooks.
    if (!child || child->IsDestroyed() || !child->activeSelf_) continue;
    if (child->transform()->parent() != transform()) continue;
    if (child->activeInHierarchy() == nowActive) child->PropagateActivation(nowActive);
  }
}

Component* SceneObject::AddComponent(std::shared_ptr<Component> component) {
  Component* raw = component.get();
  if (auto t = std::dynamic_pointer_cast<Transform>(component)) {
    if (dynamic_cast<UiRect*>(t.get()) && !uiRect()) {
      ReplaceTransform(std::move(t));
      return raw;
    }
    Log::Warning("'" + name + "' already has a " + transform()->GetTypeName());
    return transform();
  }
  component->sceneObject_ = this;
  components_.push_back(std::move(component));
  if (activeInHierarchy())
    if (auto* b = dynamic_cast<Behaviour*>(raw)) ActivateComponent(b);
  return raw;
}

void SceneObject::ReplaceTransform(std::shared_ptr<Transform> replacement) {
  // The old transform is read and marked before the slot is overwritten, as that assignment may
  // drop its last owner. Resized objects are told only after Relayout has finished.
  Transform* old = transform();
  replacement->sceneObject_ = this;
  replacement->TakeOver(*old);
  old->MarkDestroyed();
  UiRect* rect = dynamic_cast<UiRect*>(replacement.get());
  components_.front() = std::move(replacement);
  if (rect) {
    std::vector<std::weak_ptr<SceneObject>> resized;
    rect->Relayout(&resized);
    Transform::NotifyResized(resized);
  }
}

Component* SceneObject::GetComponent(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->IsDestroyed() && c->IsA(typeName)) return c.get();
  return nullptr;
}

void SceneObject::RemoveComponent(Component* c) {
  // Starts after the first slot, so the transform cannot be removed this way.
  components_.erase(std::remove_if(components_.begin() + 1, components_.end(), [&](auto& p) { return p.get() == c; }),
                    components_.end());
}

void SceneObject::SetSceneRecursive(Scene* s) {
  scene_ = s;
  activeCache_ = -1;
  for (auto& child : transform()->children_) child->SetSceneRecursive(s);
}

// OnDestroy for the awoken components of the tree, children first. An
// object's components go in the reverse of the order they were added, so a
// component's hook may still use the ones added before it. A hook may
// destroy other objects of the tree at once: the walk holds what it visits
// and skips what is already gone.
void SceneObject::RunDestroyHooks(const std::shared_ptr<SceneObject>& go) {
  go->destroying_ = true;  // a hook that destroys it again is refused
  go->ForgetActive();
  std::vector<std::shared_ptr<SceneObject>> kids;
  kids.reserve(go->transform()->childCount());
  // Owning references, so a child destroyed by a sibling's hook can still be tested below.
  for (Transform* child : go->transform()->children()) kids.push_back(child->sceneObject()->shared());
  for (auto& child : kids)
    if (!child->IsDestroyed() && child->transform()->parent() == go->transform()) RunDestroyHooks(child);
  // A reversed copy: of a transform and two behaviours, the later behaviour goes first, and a hook
  // may change the real list meanwhile.
  for (auto& c : std::vector<std::shared_ptr<Component>>(go->components().rbegin(), go->components().rend())) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
      if (auto* p = Player::CurrentOrNull()) {
        p->routines().StopAll(b);
        p->CancelRepeats(b, {}, true);
      }
      b->RunOnDestroy();
      if (auto* p = Player::CurrentOrNull()) p->Unregister(b);
    }
  }
}

// Sets flags only, after the destroy hooks so that those still see live objects; memory goes when
// the last owner lets go.
void SceneObject::MarkTreeDestroyed() {
  for (auto& child : transform()->children_) child->MarkTreeDestroyed();
  for (auto& c : components_) c->destroyed_ = true;
  destroyed_ = true;
  activeCache_ = -1;
}

bool SceneObject::OnDestroyObject() {
  auto keep = shared();
  if (destroying_) return false;
  // Taken first, because destroying_ makes the object read as inactive; that is also what lets
  // PropagateActivation(false) pass its check.
  const bool wasActive = activeInHierarchy();
  destroying_ = true;
  ForgetActive();
  if (wasActive) PropagateActivation(false);
  RunDestroyHooks(keep);
  MarkTreeDestroyed();
  // The children go with us: they are owned by our Transform.
  if (Transform* p = transform()->parent()) {
    auto& list = p->children_;
    list.erase(std::remove(list.begin(), list.end(), keep), list.end());
    transform()->parent_ = nullptr;
    // After the erase, so the parent's hooks see the list without this child.
    NotifyComponents(p->sceneObject(), &Behaviour::OnChildrenChanged);
  } else if (scene_) {
    scene_->RemoveRoot(this);
  }
  return true;
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
  std::string_view path = nameOrPath;
  const bool rooted = !path.empty() && path.front() == '/';
  if (rooted) path.remove_prefix(1);
  // "/Menu/Panel/Title" becomes "Menu/Panel/Title" with the slash at 4: the root must be named
  // Menu, and its transform looks for "Panel/Title". "/Menu" matches roots only, while "Menu"
  // searches whole trees.
  const size_t slash = path.find('/');
  for (Scene* s : Scenes::GetLoadedScenes()) {
    for (SceneObject* root : s->GetRootSceneObjects()) {
      if (slash != std::string_view::npos) {
        if (root->name != path.substr(0, slash)) continue;
        Transform* t = root->transform()->Find(path.substr(slash + 1));
        if (t && t->sceneObject()->activeInHierarchy()) return t->sceneObject();
        continue;
      }
      if (rooted) {
        if (root->name == path && root->activeInHierarchy()) return root;
        continue;
      }
      // Depth-first, in sibling order.
      std::vector<SceneObject*> stack{root};
      while (!stack.empty()) {
        SceneObject* g = stack.back();
        stack.pop_back();
        // Everything below an inactive object is inactive, so the subtree is skipped.
        if (!g->activeInHierarchy()) continue;
        if (g->name == path) return g;
        auto kids = g->transform()->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->sceneObject());
      }
    }
  }
  return nullptr;
}

std::vector<SceneObject*> SceneObject::FindSceneObjectsWithTag(std::string_view t) {
  std::vector<SceneObject*> out;
  for (Scene* s : Scenes::GetLoadedScenes()) {
    for (SceneObject* root : s->GetRootSceneObjects()) {
      // The same walk as in Find, so results come in depth-first sibling order within a root, and
      // FindWithTag returns the first of them.
      std::vector<SceneObject*> stack{root};
      while (!stack.empty()) {
        SceneObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy()) continue;
        if (g->tag == t) out.push_back(g);
        auto kids = g->transform()->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->sceneObject());
      }
    }
  }
  return out;
}

SceneObject* SceneObject::FindWithTag(std::string_view t) {
  auto all = FindSceneObjectsWithTag(t);
  return all.empty() ? nullptr : all.front();
}

}  // namespace engine
