#include "shell/boot/start_up.h"

#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "framework/lua_manager.h"
#include "framework/object_pool_manager.h"
#include "framework/resource_manager.h"
#include "framework/sound_manager.h"
#include "framework/thread_manager.h"
#include "framework/timer_manager.h"
#include "shell/anim/boss_animation_render_manager.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"
#include "shell/net/web_request/web_request_manager.h"
#include "shell/net/web_socket_manager.h"
#include "shell/services/thinking_analytics_manager.h"
#include "shell/ui/panel_manager.h"

namespace shell {
namespace {

// Developer builds put a "GlobalGenerator" object in the scene; this view
// keeps the text of the last update notice for the developer to read.
class DeveloperMessageView : public framework::View {
  APPCRADLE_OBJECT(DeveloperMessageView, framework::View)
 public:
  std::string lastMessage;
  void Awake() override {
    facade().RegisterViewCommand(
        this, std::vector<std::string>{NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_EXTRACT, NotiConst::UPDATE_DOWNLOAD,
                                       NotiConst::UPDATE_PROGRESS});
  }
  void OnMessage(const framework::Message& message) override {
    if (auto* text = std::any_cast<std::string>(&message.Body)) lastMessage = *text;
  }
};
}  // namespace

void Main::Start() { framework::Facade::Instance().StartUp(); }

AppFacade::AppFacade() { RegisterCommand<StartUpCommand>(NotiConst::START_UP); }

void AppFacade::Install() {
  // Just the maker is stored here; it has to be in place before the facade is made, or the
  // start-up notice has no command.
  framework::Facade::InstallMaker([] { return std::make_unique<AppFacade>(); });
}

void StartUpCommand::Execute(const framework::Message&) {
  if (engine::SceneObject* generator = engine::SceneObject::Find("GlobalGenerator"))
    generator->AddComponent<DeveloperMessageView>();

  auto& facade = framework::Facade::Instance();
  facade.RegisterCommand<WebCommand>(NotiConst::DISPATCH_MESSAGE);

  facade.AddManager<framework::LuaManager>(ManagerName::Lua);
  facade.AddManager<PanelManager>(ManagerName::Panel);
  facade.AddManager<framework::SoundManager>(ManagerName::Sound);
  facade.AddManager<framework::TimerManager>(ManagerName::Timer);
  facade.AddManager<framework::ResourceManager>(ManagerName::Resource);
  facade.AddManager<framework::ThreadManager>(ManagerName::Thread);
  facade.AddManager<framework::ObjectPoolManager>(ManagerName::ObjectPool);
  facade.AddManager<WebRequestManager>(ManagerName::Webrequest);
  facade.AddManager<WebSocketManager>(ManagerName::WebSocket);
  facade.AddManager<ThinkingAnalyticsManager>(ManagerName::ThinkingAnalytics);
  facade.AddManager<BossAnimationRenderManager>(ManagerName::BossAnimationRender);
  // GameManager looks up the Lua, resource and web request managers and skips those it does not
  // find, so it has to come after them.
  facade.AddManager<GameManager>(ManagerName::Game);
}

}  // namespace shell
