#include "shell/boot/game_manager.h"

#include "engine/log.h"
#include "framework/lua_manager.h"
#include "framework/resource_manager.h"
#include "shell/boot/names.h"
#include "shell/boot/util.h"
#include "shell/net/web_request_manager.h"

namespace shell {

void GameManager::Awake() {
  engine::Object::DontDestroyOnLoad(gameObject());
  OnResourceInited();
}

void GameManager::OnResourceInited() {
  if (auto* res = GetResManager()) {
    res->SetDataFolder(Util::DataPath());
    res->Initialize();
  }
  OnInitialize();
}

void GameManager::OnInitialize() {
  auto* lua = GetLuaManager();
  if (lua) {
    std::string searchPath = Util::LuaCodePath();
    searchPath.pop_back();  // the folder, without its trailing "/"
    lua->InitStart({searchPath});
    lua->DoFile("Logic/Game");
    lua->DoFile("Logic/WebRequest");
  }
  if (auto* web = facade().GetManager<WebRequestManager>(ManagerName::Webrequest)) web->OnInit();
  Util::CallMethod("Game", "OnInitOK");
  initialize = true;
}

void GameManager::OnDestroy() {
  if (auto* web = facade().GetManager<WebRequestManager>(ManagerName::Webrequest)) web->Unload();
  if (auto* lua = facade().GetManager<framework::LuaManager>(ManagerName::Lua)) lua->Close();
  engine::Debug::Log("~GameManager was destroyed");
}

}  // namespace shell
