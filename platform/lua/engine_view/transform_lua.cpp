// Script face of Transform. Vectors are {x=, y=, z=} tables.
#include "engine/transform.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

using engine::Transform;

void BindTransform(State& state) {
  Class<Transform>(state, "Transform")
      .Base<engine::Component>()
      .Property("parent", &Transform::parent, [](Transform& t, Transform* parent) { t.SetParent(parent); })
      .Property("root", &Transform::root)
      .Property("childCount", &Transform::childCount)
      .Property("localPosition", &Transform::localPosition, &Transform::SetLocalPosition)
      .Property("position", &Transform::position, &Transform::SetPosition)
      .Property("localScale", &Transform::localScale, &Transform::SetLocalScale)
      .Property("lossyScale", &Transform::lossyScale)
      .Property("localEulerAngles", &Transform::localEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("eulerAngles", &Transform::eulerAngles, &Transform::SetEulerAngles)
      .Method("Find", &Transform::Find)
      .Method("GetChild", &Transform::GetChild)
      .Method("SetParent", [](Transform& t, Transform* parent) { t.SetParent(parent); })
      .Method("SetParent", [](Transform& t, Transform* parent, bool worldPositionStays) {
        t.SetParent(parent, worldPositionStays);
      })
      .Method("IsChildOf", &Transform::IsChildOf)
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &Transform::SetSiblingIndex)
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Method("DetachChildren", &Transform::DetachChildren)
      .Method("Translate", &Transform::Translate)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint);
}

}  // namespace lua
