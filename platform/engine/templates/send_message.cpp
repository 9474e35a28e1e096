// SceneObject::SendMessage: dispatch by name goes through the component
// descriptions, so it lives beside them rather than in the core.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"

namespace engine {

bool SceneObject::SendMessage(std::string_view msg, std::string_view arg) {
  if (!activeInHierarchy()) return false;
  bool handled = false;
  std::vector<std::weak_ptr<Component>> comps(components_.begin(), components_.end());
  for (auto& weak : comps) {
    auto c = weak.lock();
    if (!c || c->IsDestroyed()) continue;
    const ComponentType* type = ComponentRegistry::FindFor(*c);
    const MethodInfo* method = type ? type->FindMessage(msg) : nullptr;
    if (!method) continue;
    // The method may destroy this object: only the locked component is used.
    std::vector<FieldValue> arguments;
    if (!method->params.empty()) arguments.push_back(FieldValue::Of<std::string>(std::string(arg)));
    method->call(*c, arguments);
    handled = true;
  }
  return handled;
}

}  // namespace engine
