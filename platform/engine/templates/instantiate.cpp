/*
 * Copies an object tree in two passes: Build makes the detached objects and components and notes
 * which copy stands for which original, then Run copies the field values and redirects references
 * through that map. The public functions name the copy, place it and attach it, while
 * CloneDetached stops after the copying. Attaching comes after the copying because components wake
 * there, so a CloneFailure, caught in CloneWithMap, ends the work before anything has entered a
 * scene.
 */
#include "engine/templates/instantiate.h"

#include <optional>
#include <unordered_map>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/templates/component_registry.h"
#include "engine/ui_rect.h"

namespace engine {
namespace {

struct CloneFailure {
  std::string message;
};

struct Clone {
  std::shared_ptr<SceneObject> root;
  std::unordered_map<const Object*, Object*> map;  // original -> copy
};

class Cloner {
 public:
  // Fields wait until the whole tree exists, because a component on the root may refer to a child
  // that is built after it and has no copy yet.
  Clone Run(const SceneObject& original) {
    Clone out;
    out.root = Build(original, nullptr, original.name, out.map);
    // A pointer that is not in the map comes back unchanged, which is how references out of the
    // tree keep their targets.
    auto remap = [&](Object* o) -> Object* {
      auto it = out.map.find(o);
      return it == out.map.end() ? o : it->second;
    };
    // Pairs run parent before child and fields in the type's own order. A UiRect depends on both:
    // its anchors must be set before the positions read against them.
    for (auto& p : pairs_) {
      for (auto& field : p.type->fields()) {
        FieldValue value = field.Get(*p.from);
        RemapReferences(value, remap);
        try {
          field.Set(*p.to, value);
        } catch (const std::exception& e) {
          throw CloneFailure{"cannot copy " + p.type->name() + "." + field.name + " of '" + p.path + "': " + e.what()};
        }
      }
    }
    return out;
  }

 private:
  // Holds plain pointers: the originals belong to the caller and the copies to the tree under
  // Clone::root. `path` serves the error text, as in 'Shop/Close'.
  struct Pair {
    const Component* from;
    Component* to;
    const ComponentType* type;
    std::string path;
  };

  // The recursive call drops its result, so a child copy is kept alive by the parent it was hung
  // under.
  std::shared_ptr<SceneObject> Build(const SceneObject& o, SceneObject* parentCopy, const std::string& path,
                                     std::unordered_map<const Object*, Object*>& map) {
    // The second argument decides between UiRect and Transform at creation. The transform is thus
    // already there, and the loop over components starts at 1.
    auto copy = SceneObject::CreateDetached(o.name, o.uiRect() != nullptr);
    copy->tag = o.tag;
    copy->layer = o.layer;
    copy->SetActive(o.activeSelf());
    if (parentCopy) copy->transform()->SetParent(parentCopy->transform(), false);
    map[&o] = copy.get();
    map[o.transform()] = copy->transform();
    if (const ComponentType* t = ComponentRegistry::FindFor(*o.transform()))
      pairs_.push_back({o.transform(), copy->transform(), t, path});
    const auto& components = o.components();
    for (size_t i = 1; i < components.size(); ++i) {
      const Component* c = components[i].get();
      // A skipped component gets no map entry, so a reference to it is left as it was.
      if (c->IsDestroyed()) continue;
      const ComponentType* type = ComponentRegistry::FindFor(*c);
      if (!type || !type->canCreate())
        throw CloneFailure{"cannot copy '" + path + "': its component of type '" + c->GetTypeName() +
                           "' is not registered"};
      Component* made = copy->AddComponent(type->Create());
      map[c] = made;
      pairs_.push_back({c, made, type, path});
    }
    for (Transform* child : o.transform()->children())
      if (!child->sceneObject()->IsDestroyed())
        Build(*child->sceneObject(), copy.get(), path + "/" + child->sceneObject()->name, map);
    return copy;
  }

  std::vector<Pair> pairs_;
};

// A failure is reported once, to `error` when given and otherwise to the log.
std::optional<Clone> CloneWithMap(const SceneObject& original, std::string* error) {
  try {
    return Cloner().Run(original);
  } catch (const CloneFailure& f) {
    if (error) *error = f.message;
    else Log::Error("Instantiate: " + f.message);
  }
  return std::nullopt;
}

// Attaches the copy: its components wake here.
SceneObject* Attach(const std::shared_ptr<SceneObject>& copy, Transform* parent, bool worldPositionStays) {
  // A parent that counts as null is treated like no parent, and the copy goes to the scene root.
  if (parent && !IsNull(parent)) {
    if (!copy->transform()->SetParent(parent, worldPositionStays)) {
      Log::Error(Log::Value("Instantiate: '" + copy->name + "' under '" + parent->sceneObject()->name +
                            "' would nest the tree deeper than " + std::to_string(Transform::kMaxDepth) + " levels"));
      return nullptr;
    }
  } else if (Scene* scene = Scenes::GetActiveScene()) {
    scene->AddRootObject(copy);
  } else {
    Log::Error("Instantiate without a running Player; '" + copy->name + "' is lost");
    return nullptr;
  }
  // Awake code may have destroyed the copy during the attach, so it is tested again before the
  // pointer is handed out.
  return IsNull(copy.get()) ? nullptr : copy.get();
}

// Gives the detached copy the original's world placement as its own.
void PlaceAtWorldOf(SceneObject& copy, const SceneObject& original) {
  // Works only while the copy has no parent, when local and world values coincide. Attaching with
  // worldPositionStays then preserves them.
  Transform* from = original.transform();
  Transform* to = copy.transform();
  to->SetLocalPosition(from->position());
  to->SetLocalRotation(from->rotation());
  to->SetLocalScale(from->lossyScale());
}

std::shared_ptr<SceneObject> MakeCopy(const SceneObject* original, std::unordered_map<const Object*, Object*>* map) {
  if (IsNull(original)) {
    Log::Error("Instantiate: the object to instantiate is null");
    return nullptr;
  }
  auto clone = CloneWithMap(*original, nullptr);
  if (!clone) return nullptr;
  clone->root->name = original->name + "(Clone)";
  if (map) *map = std::move(clone->map);
  return clone->root;
}

}  // namespace

std::shared_ptr<SceneObject> CloneDetached(const SceneObject& original, std::string* error) {
  auto clone = CloneWithMap(original, error);
  return clone ? clone->root : nullptr;
}

SceneObject* Instantiate(const SceneObject* original) { return Instantiate(original, nullptr, true); }

SceneObject* Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays) {
  auto copy = MakeCopy(original, nullptr);
  if (!copy) return nullptr;
  if (worldPositionStays) PlaceAtWorldOf(*copy, *original);
  return Attach(copy, parent, worldPositionStays);
}

SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
  auto copy = MakeCopy(original, nullptr);
  if (!copy) return nullptr;
  // Placed once it hangs in the tree (a UiRect reads its parent), but
  // before it wakes: attached inactive, then activated.
  const bool active = copy->activeSelf();
  // The original's active flag was saved above and is put back at the end; that last SetActive can
  // run Awake, hence the null test after it.
  copy->SetActive(false);
  if (!Attach(copy, parent, false)) return nullptr;
  copy->transform()->SetPosition(position);
  copy->transform()->SetRotation(rotation);
  copy->SetActive(active);
  return IsNull(copy.get()) ? nullptr : copy.get();
}

Component* InstantiateComponent(const Component* original, Transform* parent, bool worldPositionStays) {
  if (IsNull(original) || !original->sceneObject()) {
    Log::Error("Instantiate: the object to instantiate is null");
    return nullptr;
  }
  std::unordered_map<const Object*, Object*> map;
  auto copy = MakeCopy(original->sceneObject(), &map);
  if (!copy) return nullptr;
  if (worldPositionStays) PlaceAtWorldOf(*copy, *original->sceneObject());
  Ref<Component> component(static_cast<Component*>(map[original]));  // Awake may destroy it
  if (!Attach(copy, parent, worldPositionStays)) return nullptr;
  return component.Get();
}

}  // namespace engine
