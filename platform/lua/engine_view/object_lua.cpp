// Script face of Object, GameObject, Component and MonoBehaviour.
#include "engine/component.h"
#include "engine/game_object.h"
#include "lua/engine_view/engine_view.h"

namespace lua {

using engine::Component;
using engine::GameObject;
using engine::MonoBehaviour;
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
      .Function("DontDestroyOnLoad", &Object::DontDestroyOnLoad);

  Class<GameObject>(state, "GameObject")
      .Base<Object>()
      .Property("tag", &GameObject::tag)
      .Property("layer", &GameObject::layer)
      .Property("activeSelf", &GameObject::activeSelf)
      .Property("activeInHierarchy", &GameObject::activeInHierarchy)
      .Property("transform", &GameObject::transform)
      .Method("SetActive", &GameObject::SetActive)
      .Method("CompareTag", &GameObject::CompareTag)
      .Method("GetComponent", [](GameObject& go, std::string_view type) { return go.GetComponent(type); })
      .Method("SendMessage", [](GameObject& go, std::string_view name) { return go.SendMessage(name); })
      .Method("SendMessage",
              [](GameObject& go, std::string_view name, std::string_view arg) { return go.SendMessage(name, arg); })
      .Function("New", [] { return GameObject::Create(); })
      .Function("New", [](std::string name) { return GameObject::Create(std::move(name)); })
      .Function("Find", &GameObject::Find)
      .Function("FindWithTag", &GameObject::FindWithTag)
      .Function("FindGameObjectsWithTag", &GameObject::FindGameObjectsWithTag);

  // A component's name is its object's name.
  Class<Component>(state, "Component")
      .Base<Object>()
      .Property("gameObject", &Component::gameObject)
      .Property("transform", &Component::transform)
      .Property("tag", &Component::tag)
      .Property(
          "name", [](Component& c) { return c.gameObject() ? c.gameObject()->name : c.name; },
          [](Component& c, std::string name) { (c.gameObject() ? c.gameObject()->name : c.name) = std::move(name); })
      .Method("GetComponent", [](Component& c, std::string_view type) { return c.GetComponent(type); })
      .Method("CompareTag", &Component::CompareTag);

  Class<MonoBehaviour>(state, "MonoBehaviour")
      .Base<Component>()
      .Property("enabled", &MonoBehaviour::enabled, &MonoBehaviour::SetEnabled)
      .Property("isActiveAndEnabled", &MonoBehaviour::isActiveAndEnabled);
}

}  // namespace lua
