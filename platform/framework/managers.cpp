#include "framework/managers.h"

#include "framework/facade.h"
#include "framework/notices.h"

namespace framework {
namespace {
engine::MonoBehaviour* Get(const char* name) { return Facade::Instance().GetManager(name); }
}  // namespace

engine::MonoBehaviour* Managers::GetPanelManager() { return Get(ManagerName::Panel); }
engine::MonoBehaviour* Managers::GetResManager() { return Get(ManagerName::Resource); }
engine::MonoBehaviour* Managers::GetNetManager() { return Get(ManagerName::Network); }
engine::MonoBehaviour* Managers::GetSoundManager() { return Get(ManagerName::Sound); }
engine::MonoBehaviour* Managers::GetTAManager() { return Get(ManagerName::ThinkingAnalytics); }
engine::MonoBehaviour* Managers::GetBossAnimateManager() { return Get(ManagerName::BossAnimationRender); }
engine::MonoBehaviour* Managers::GetWebReqManager() { return Get(ManagerName::Webrequest); }
engine::MonoBehaviour* Managers::GetWebSocketManager() { return Get(ManagerName::WebSocket); }

}  // namespace framework
