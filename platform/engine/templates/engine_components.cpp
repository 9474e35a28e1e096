// The engine's own component types, and prefab templates as assets.
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/templates/component_module.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/object_template.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

// A script building a tree past the depth limit gets an error; a move that
// would make a cycle is ignored, as it always was.
void SetParentOrThrow(Transform& t, Transform* parent, bool worldPositionStays = true) {
  // SetParent reports refusal by returning false, so this line sorts the refusals. If `t` is A and
  // `parent` is B, which already lies below A, then B->IsChildOf(A) holds and the call returns
  // quietly with the tree unchanged. A refusal under a parent that is not below `t` goes on to the
  // throw, whose text names both objects and the limit.
  if (t.SetParent(parent, worldPositionStays) || (parent && parent->IsChildOf(&t))) return;
  throw std::runtime_error("SetParent: '" + t.sceneObject()->name + "' under '" + parent->sceneObject()->name +
                           "' would nest the tree deeper than " + std::to_string(Transform::kMaxDepth) + " levels");
}

// Describes the base types before the types that name them: Component, Behaviour, SceneObject,
// Transform, then UiRect. The first three go through BeginType directly with an empty factory, so
// they bring no function that makes one. Component's `name` falls back to the component's own
// string while it has no object. SetParent and SendMessage are registered once per argument count,
// because the parameter list is read from the callable's signature and a default argument does not
// show there. Assigning `parent` uses the default worldPositionStays = true, the same as the
// one-argument SetParent.
void RegisterCoreTypes() {
  // A component's name is its object's name.
  ComponentTypeBuilder<Component>(
      detail::BeginType(Component::kTypeName, typeid(Component), nullptr, {}, &detail::CastTo<Component>))
      .ScriptProperty("sceneObject", &Component::sceneObject)
      .ScriptProperty("transform", &Component::transform)
      .ScriptProperty("tag", &Component::tag)
      .ScriptProperty(
          "name", [](const Component& c) { return c.sceneObject() ? c.sceneObject()->name : c.name; },
          [](Component& c, std::string name) { (c.sceneObject() ? c.sceneObject()->name : c.name) = std::move(name); })
      .Method("GetComponent", [](Component& c, std::string_view type) { return c.GetComponent(type); })
      .Method("CompareTag", &Component::CompareTag);
  // Behaviour names Component as its base by hand. SetEnabled serves twice, as the setter behind
  // the `enabled` field and as a method callable by name, so both ways of switching a behaviour
  // run the same code. `isActiveAndEnabled` is given a getter alone, since it is a derived state.
  ComponentTypeBuilder<Behaviour>(
      detail::BeginType(Behaviour::kTypeName, typeid(Behaviour), &typeid(Component), {}, &detail::CastTo<Behaviour>))
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
      .ScriptProperty("isActiveAndEnabled", &Behaviour::isActiveAndEnabled)
      .Method("SetEnabled", &Behaviour::SetEnabled);

  // Not a component: its methods are what listeners and scripts may call on
  // an object.
  ComponentTypeBuilder<SceneObject>(
      detail::BeginType(SceneObject::kTypeName, typeid(SceneObject), nullptr, {}, &detail::CastTo<SceneObject>))
      .ScriptProperty("tag", &SceneObject::tag, [](SceneObject& go, std::string tag) { go.tag = std::move(tag); })
      .ScriptProperty("layer", &SceneObject::layer, [](SceneObject& go, int layer) { go.layer = layer; })
      .ScriptProperty("activeSelf", &SceneObject::activeSelf)
      .ScriptProperty("activeInHierarchy", &SceneObject::activeInHierarchy)
      .ScriptProperty("transform", &SceneObject::transform)
      .Method("SetActive", &SceneObject::SetActive)
      .Method("CompareTag", &SceneObject::CompareTag)
      .Method("GetComponent", [](SceneObject& go, std::string_view type) { return go.GetComponent(type); })
      .Method("SendMessage", [](SceneObject& go, std::string_view name) { return go.SendMessage(name); })
      .Method("SendMessage",
              [](SceneObject& go, std::string_view name, std::string_view arg) { return go.SendMessage(name, arg); });

  // Scripts see vectors as {x=, y=, z=} tables and rotations as Euler angles.
  RegisterComponent<Transform, Component>()
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .ScriptProperty("parent", &Transform::parent,
                      [](Transform& t, Transform* parent) { SetParentOrThrow(t, parent); })
      .ScriptProperty("root", &Transform::root)
      .ScriptProperty("childCount", &Transform::childCount)
      .ScriptProperty("position", &Transform::position, &Transform::SetPosition)
      .ScriptProperty("lossyScale", &Transform::lossyScale)
      .ScriptProperty("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .ScriptProperty("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
      .Method("Find", &Transform::Find)
      .Method("GetChild", &Transform::GetChild)
      .Method("SetParent", [](Transform& t, Transform* parent) { SetParentOrThrow(t, parent); })
      .Method("SetParent", [](Transform& t, Transform* parent,
                              bool worldPositionStays) { SetParentOrThrow(t, parent, worldPositionStays); })
      .Method("IsChildOf", &Transform::IsChildOf)
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Method("DetachChildren", &Transform::DetachChildren)
      .Method("Translate", &Transform::Translate)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint);

  // The anchors and size come first: a local position is read against them,
  // and anchoredPosition, when given too, has the last word.
  RegisterComponent<UiRect, Transform>()
      .Property("anchorMin", &UiRect::anchorMin, &UiRect::SetAnchorMin)
      .Property("anchorMax", &UiRect::anchorMax, &UiRect::SetAnchorMax)
      .Property("pivot", &UiRect::pivot, &UiRect::SetPivot)
      .Property("sizeDelta", &UiRect::sizeDelta, &UiRect::SetSizeDelta)
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("anchoredPosition", &UiRect::anchoredPosition, &UiRect::SetAnchoredPosition);

  // Prefabs are filed under the same type name as SceneObject itself, so the name used for the
  // class also finds the asset type. The loader returns the detached template tree, whose
  // components stay dormant; Instantiate makes the live copies.
  RegisterAssetType(SceneObject::kTypeName, {".prefab"},
                    [](const std::string& name, const std::string& bytes, std::string* error) {
                      // LoadObjectTemplate logs a failure itself when it gets no error string.
                      // Passing this local one keeps the report with the caller, even when the
                      // caller's own `error` is null.
                      std::string why;
                      // The text goes first and the name second, the reverse of this lambda's
                      // parameters. Both are strings, so swapping them would still compile.
                      auto root = LoadObjectTemplate(bytes, name, &why);
                      // `error` is written on failure only; after a successful load the caller's
                      // string keeps what it held.
                      if (!root && error) *error = why;
                      // The cast shares ownership with `root`, so the tree lives as long as the
                      // returned pointer. A failed load passes through as a null Object pointer.
                      return std::static_pointer_cast<Object>(root);
                    });
}

// Core areas with components of their own add a line here.
constexpr ComponentModule kEngineModules[] = {
    {"objects, transforms and prefab templates", &RegisterCoreTypes},
};

}  // namespace

void RegisterEngineComponents() {
  // Static, so that each call hands RegisterModules the same flag. A plain local would be new on
  // every call and could not record that the modules were registered before.
  static std::once_flag once;
  RegisterModules(once, kEngineModules);
}

}  // namespace engine
