#include "shell/ui/animation_event_manager.h"

#include <utility>

#include "engine/scene_object.h"
#include "lua/state.h"

namespace shell {

void AnimationEventManager::AddEvent(const std::string& funcName, lua::Function func, lua::Table param) {
  if (!func || m_dic.count(funcName)) return;
  m_dic.emplace(funcName, std::move(func));
  p_dic.emplace(funcName, std::move(param));
}

void AnimationEventManager::Event(std::string_view funcName) {
  auto it = m_dic.find(funcName);
  if (it == m_dic.end()) return;
  // The handler may destroy this object: call with copies.
  lua::Function fn = it->second.Clone();
  auto p = p_dic.find(funcName);
  lua::Table param = p != p_dic.end() ? p->second.Clone() : lua::Table();
  engine::SceneObject* go = sceneObject();
  fn.Call(go, param);
}

// The handlers belong to this component and die with it.
void AnimationEventManager::OnDestroy() {
  m_dic.clear();
  p_dic.clear();
}

}  // namespace shell
