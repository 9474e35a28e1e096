// Script face of Object, SceneObject, Component and Behaviour.
#include "engine/component.h"
#include "engine/scene_object.h"
#include "lua/engine_view/described_lua.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

using engine::Component;
using engine::SceneObject;
using engine::Behaviour;
using engine::Object;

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

  Class<SceneObject>(state, "SceneObject")
      .Base<Object>()
      .Property("tag", &SceneObject::tag)
      .Property("layer", &SceneObject::layer)
      .Property("activeSelf", &SceneObject::activeSelf)
      .Property("activeInHierarchy", &SceneObject::activeInHierarchy)
      .Property("transform", &SceneObject::transform)
      .Method("SetActive", &SceneObject::SetActive)
      .Method("CompareTag", &SceneObject::CompareTag)
      .Method("GetComponent", [](SceneObject& go, std::string_view type) { return go.GetComponent(type); })
      .Method("SendMessage", [](SceneObject& go, std::string_view name) { return go.SendMessage(name); })
      .Method("SendMessage",
              [](SceneObject& go, std::string_view name, std::string_view arg) { return go.SendMessage(name, arg); })
      .Function("New", [] { return SceneObject::Create(); })
      .Function("New", [](std::string name) { return SceneObject::Create(std::move(name)); })
      .Function("Find", &SceneObject::Find)
      .Function("FindWithTag", &SceneObject::FindWithTag)
      .Function("FindSceneObjectsWithTag", &SceneObject::FindSceneObjectsWithTag);

  // A component's name is its object's name.
  Class<Component>(state, "Component")
      .Base<Object>()
      .Property("sceneObject", &Component::sceneObject)
      .Property("transform", &Component::transform)
      .Property("tag", &Component::tag)
      .Property(
          "name", [](Component& c) { return c.sceneObject() ? c.sceneObject()->name : c.name; },
          [](Component& c, std::string name) { (c.sceneObject() ? c.sceneObject()->name : c.name) = std::move(name); })
      .Method("GetComponent", [](Component& c, std::string_view type) { return c.GetComponent(type); })
      .Method("CompareTag", &Component::CompareTag);

  // From its description: enabled, isActiveAndEnabled, SetEnabled.
  BindDescribed(state, Behaviour::kTypeName);
}

}  // namespace lua
