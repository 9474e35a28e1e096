// The engine's own component types, and prefab templates as assets.
#include "engine/assets/asset_types.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/object_template.h"
#include "engine/ui/ui_components.h"

namespace engine {

namespace {

void RegisterCoreTypes() {
  detail::BeginType(Component::kTypeName, typeid(Component), nullptr, {});
  ComponentTypeBuilder<MonoBehaviour>(
      detail::BeginType(MonoBehaviour::kTypeName, typeid(MonoBehaviour), &typeid(Component), {}))
      .Property("enabled", &MonoBehaviour::enabled, &MonoBehaviour::SetEnabled)
      .Method("SetEnabled", &MonoBehaviour::SetEnabled);

  // Not a component: its methods are what listeners may call on an object.
  ComponentTypeBuilder<GameObject>(detail::BeginType(GameObject::kTypeName, typeid(GameObject), nullptr, {}))
      .Method("SetActive", &GameObject::SetActive);

  RegisterComponent<Transform, Component>()
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("localRotation", &Transform::localRotation, &Transform::SetLocalRotation)
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling);

  // The anchors and size come first: a local position is read against them,
  // and anchoredPosition, when given too, has the last word.
  RegisterComponent<RectTransform, Transform>()
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Field("anchoredPosition", &RectTransform::anchoredPosition);

  RegisterAssetType(GameObject::kTypeName, {".prefab"},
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
  // Engine areas with components of their own add their registration
  // function here, one line each (UI controls, text, animation, ...).
  RegisterUiComponents();
}

}  // namespace engine
