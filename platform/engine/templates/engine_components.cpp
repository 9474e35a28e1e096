// The engine's own component types, and prefab templates as assets.
#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/object_template.h"
#include "engine/ui_rect.h"

namespace engine {

namespace {

void RegisterCoreTypes() {
  detail::BeginType(Component::kTypeName, typeid(Component), nullptr, {});
  ComponentTypeBuilder<Behaviour>(
      detail::BeginType(Behaviour::kTypeName, typeid(Behaviour), &typeid(Component), {}))
      .Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled)
      .Method("SetEnabled", &Behaviour::SetEnabled);

  // Not a component: its methods are what listeners may call on an object.
  ComponentTypeBuilder<SceneObject>(detail::BeginType(SceneObject::kTypeName, typeid(SceneObject), nullptr, {}))
      .Method("SetActive", &SceneObject::SetActive);

  RegisterComponent<Transform, Component>()
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling);

  // The anchors and size come first: a local position is read against them,
  // and anchoredPosition, when given too, has the last word.
  RegisterComponent<UiRect, Transform>()
      .Property("anchorMin", &UiRect::anchorMin, &UiRect::SetAnchorMin)
      .Property("anchorMax", &UiRect::anchorMax, &UiRect::SetAnchorMax)
      .Property("pivot", &UiRect::pivot, &UiRect::SetPivot)
      .Property("sizeDelta", &UiRect::sizeDelta, &UiRect::SetSizeDelta)
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("anchoredPosition", &UiRect::anchoredPosition, &UiRect::SetAnchoredPosition);

  RegisterAssetType(SceneObject::kTypeName, {".prefab"},
                    [](const std::string& name, const std::string& bytes, std::string* error) {
                      std::string why;
                      auto root = LoadObjectTemplate(bytes, name, &why);
                      if (!root && error) *error = why;
                      return std::static_pointer_cast<Object>(root);
                    });
}

}  // namespace

// Run once, by the registry, before anything else registers or looks up.
void RegisterEngineComponentsNow() {
  RegisterCoreTypes();
  // Core areas with components of their own add their registration
  // function here, one line each. Layers above the core (the UI) register
  // themselves: see engine/ui/ui_components.h.
}

}  // namespace engine
