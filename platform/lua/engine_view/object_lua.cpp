// Script face of Object, SceneObject, Component and Behaviour. Their
// members come from the engine's descriptions (templates/engine_components.cpp);
// what is written here is what a description does not carry: Object, which
// is no registered type, and the static functions.
#include "engine/component.h"
#include "engine/scene_object.h"
#include "lua/engine_view/described_lua.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

using engine::Behaviour;
using engine::Component;
using engine::Object;
using engine::SceneObject;

void BindObjects(State& state) {
  // Defaults stay with the engine's functions: the shorter forms call them
  // without the argument.
  Class<Object>(state, "Object")
      .Property("name", &Object::name)
      .Method("GetInstanceID", &Object::GetInstanceID)
      .Function("Destroy", [](Object* o) { Object::Destroy(o); })
      .Function("Destroy", [](Object* o, float delay) { Object::Destroy(o, delay); })
      .Function("DestroyImmediate", &Object::DestroyImmediate)
      .Function("KeepAcrossScenes", &Object::KeepAcrossScenes);

  // tag, layer, activeSelf, activeInHierarchy, transform, SetActive,
  // CompareTag, GetComponent(name), SendMessage(name[, arg]).
  BindDescribed(state, SceneObject::kTypeName);
  Class<SceneObject>(state, "SceneObject")
      .Base<Object>()
      .Function("New", [] { return SceneObject::Create(); })
      .Function("New", [](std::string name) { return SceneObject::Create(std::move(name)); })
      .Function("Find", &SceneObject::Find)
      .Function("FindWithTag", &SceneObject::FindWithTag)
      .Function("FindSceneObjectsWithTag", &SceneObject::FindSceneObjectsWithTag);

  // sceneObject, transform, tag, name (its object's), GetComponent, CompareTag.
  BindDescribed(state, Component::kTypeName);
  Class<Component>(state, "Component").Base<Object>();
}

}  // namespace lua
