// The parts of Util that read the platform profile.
#include <algorithm>
#include <cctype>

#include "engine/ascii.h"
#include "engine/device/application.h"
#include "shell/boot/app_const.h"
#include "shell/boot/lua_const.h"
#include "shell/common/util.h"
#include "shell/net/bridge_project.h"

namespace shell {
namespace {
std::string LowerAppName() { return engine::ToLowerAscii(AppConst::AppName); }
}  // namespace

std::string Util::DataPath() { return engine::Application::dataFolder() + "/" + LowerAppName() + "/"; }

std::string Util::LuaCodePath() { return DataPath() + "lua/" + (is32Bit ? "32/" : "64/"); }

std::string Util::AppContentPath() { return "jar:file://" + engine::Application::dataPath() + "!/assets/"; }

std::string Util::GetRelativePath() { return "file:///" + DataPath(); }

bool Util::NetAvailable() { return engine::Application::internetReachability() != engine::Reachability::Offline; }

bool Util::IsWifi() { return engine::Application::internetReachability() == engine::Reachability::LocalNetwork; }

std::string Util::getInfo(std::string_view info) {
  return info == "appVersion" ? engine::Application::version() : std::string();
}

void Util::CopyText(const std::string& text) { BridgeProject::Copy(text); }

std::string AppConst::FrameworkRoot() { return engine::Application::dataPath() + "/" + AppName; }

}  // namespace shell

namespace shell {

std::string LuaConst::luaDir() { return engine::Application::dataPath() + "/Appcradle/Lua"; }
std::string LuaConst::bindingLuaDir() { return engine::Application::dataPath() + "/Appcradle/ToLua/Lua"; }
std::string LuaConst::luaResDir() { return engine::Application::dataFolder() + "/" + osDir + "/Lua"; }
std::string LuaConst::zbsDir() { return luaResDir() + "/mobdebug/"; }

}  // namespace shell
