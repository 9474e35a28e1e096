/*
 * Forwards fixed registry names to the Facade and returns what it finds as a plain
 * engine::Behaviour, leaving the cast to the caller.
 */
#include "framework/managers.h"

#include "framework/facade.h"
#include "framework/notices.h"

namespace framework {
namespace {
// Asks the registry on each call and keeps nothing, so a manager registered or replaced later is
// seen at once.
engine::Behaviour* Get(const char* name) { return Facade::Instance().GetManager(name); }
}  // namespace

engine::Behaviour* Managers::GetPanelManager() { return Get(ManagerName::Panel); }
engine::Behaviour* Managers::GetResManager() { return Get(ManagerName::Resource); }
engine::Behaviour* Managers::GetNetManager() { return Get(ManagerName::Network); }
engine::Behaviour* Managers::GetSoundManager() { return Get(ManagerName::Sound); }
engine::Behaviour* Managers::GetTAManager() { return Get(ManagerName::ThinkingAnalytics); }
engine::Behaviour* Managers::GetBossAnimateManager() { return Get(ManagerName::BossAnimationRender); }
engine::Behaviour* Managers::GetWebReqManager() { return Get(ManagerName::Webrequest); }
engine::Behaviour* Managers::GetWebSocketManager() { return Get(ManagerName::WebSocket); }

}  // namespace framework
