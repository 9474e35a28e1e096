// Script face of the start-up pieces: Util, AppConst, LuaConst, GameManager.
#include <cmath>

#include "engine/scene_object.h"
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/boot/app_const.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/lua_const.h"
#include "shell/boot/util.h"

namespace shell {
namespace {

Loose ToLoose(const lua::Value& v) {
  switch (v.type()) {
    case lua::Value::Type::Boolean: return v.boolean();
    case lua::Value::Type::Number: return v.number();
    case lua::Value::Type::String: return v.string();
    default: return std::monostate{};
  }
}

// Util.CallMethod(module, func, ...): the results as a table, nil when no
// Lua manager is there. Takes any number of arguments, so it is bound by hand.
int CallMethodEntry(lua_State* L) {
  size_t moduleLen = 0, funcLen = 0;
  const char* module = luaL_checklstring(L, 1, &moduleLen);
  const char* func = luaL_checklstring(L, 2, &funcLen);
  std::vector<lua::Value> args;
  for (int i = 3; i <= lua_gettop(L); ++i) args.push_back(lua::Value::FromStack(L, i));
  auto results = Util::CallMethod({module, moduleLen}, {func, funcLen}, args);
  if (!results) {
    lua_pushnil(L);
    return 1;
  }
  lua_createtable(L, static_cast<int>(results->size()), 0);
  for (size_t i = 0; i < results->size(); ++i) {
    (*results)[i].Push(L);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

bool IsWhole(double v) { return std::isfinite(v) && std::floor(v) == v; }

void BindUtil(lua::State& state) {
  using engine::SceneObject;
  using engine::Transform;
  lua::StaticClass(state, "Util")
      .StaticProperty("DataPath", &Util::DataPath)
      .StaticProperty("LuaCodePath", &Util::LuaCodePath)
      .StaticProperty("is32Bit", [] { return Util::is32Bit; })
      .StaticProperty("NetAvailable", &Util::NetAvailable)
      .StaticProperty("IsWifi", &Util::IsWifi)
      .Function("AppContentPath", &Util::AppContentPath)
      .Function("GetRelativePath", &Util::GetRelativePath)
      .Function("CurrentPlatform", &Util::CurrentPlatform)
      .Function("IsAndroidPlatform", &Util::IsAndroidPlatform)
      .Function("CheckEnvironment", &Util::CheckEnvironment)
      .Function("CheckRuntimeFile", &Util::CheckRuntimeFile)
      .Function("getInfo", &Util::getInfo)
      .Function("GetParentDir", &Util::GetParentDir)
      .Function("GetFileText", &Util::GetFileText)
      .Function("md5", &Util::md5)
      .Function("md5file", &Util::md5file)
      .Function("sha256", &Util::sha256)
      .Function("userIdHash", &Util::userIdHash)
      .Function("base64Encode", &Util::base64Encode)
      .Function("base64Decode", &Util::base64Decode)
      .Function("GetTime", &Util::GetTime)
      .Function("GetTimeZoneOffset", &Util::GetTimeZoneOffset)
      .Function("FormatTimestampYMDHMSLosAngeles", &Util::FormatTimestampYMDHMSLosAngeles)
      .Function("Int", [](const lua::Value& o) { return Util::Int(ToLoose(o)); })
      .Function("Long", [](const lua::Value& o) { return Util::Long(ToLoose(o)); })
      .Function("Float", [](const lua::Value& o) { return Util::Float(ToLoose(o)); })
      // Lua numbers carry no int/float distinction: whole bounds pick the
      // integer form, like the integer overload a script means with 1, 10.
      .Function("Random",
                [](double min, double max) -> double {
                  if (IsWhole(min) && IsWhole(max))
                    return Util::Random(static_cast<int>(min), static_cast<int>(max));
                  return Util::Random(static_cast<float>(min), static_cast<float>(max));
                })
      .Function("Uid", &Util::Uid)
      .Function("GetSubscriptsStar", &Util::GetSubscriptsStar)
      .Function("Child", [](SceneObject* node, std::string_view path) { return Util::Child(node, path); })
      .Function("Child", [](Transform* node, std::string_view path) { return Util::Child(node, path); })
      .Function("Peer", [](SceneObject* node, std::string_view path) { return Util::Peer(node, path); })
      .Function("Peer", [](Transform* node, std::string_view path) { return Util::Peer(node, path); })
      .Function("ClearChild", &Util::ClearChild)
      .Function("ClearMemory", &Util::ClearMemory)
      .Function("CopyText", &Util::CopyText)
      .Function("Log", &Util::Log)
      .Function("LogWarning", &Util::LogWarning)
      .Function("LogError", &Util::LogError);
  lua_State* L = state.L();
  lua_getglobal(L, "Util");
  lua_pushcfunction(L, &CallMethodEntry);
  lua_setfield(L, -2, "CallMethod");
  lua_pop(L, 1);
}

void BindConstants(lua::State& state) {
  lua::StaticClass(state, "AppConst")
      .Constant("DebugMode", AppConst::DebugMode)
      .Constant("ExampleMode", AppConst::ExampleMode)
      .Constant("UpdateMode", AppConst::UpdateMode)
      .Constant("LuaByteMode", AppConst::LuaByteMode)
      .Constant("LuaBundleMode", AppConst::LuaBundleMode)
      .Constant("TimerInterval", AppConst::TimerInterval)
      .Constant("GameFrameRate", AppConst::GameFrameRate)
      .Constant("AppName", AppConst::AppName)
      .Constant("LuaTempDir", AppConst::LuaTempDir)
      .Constant("AppPrefix", AppConst::AppPrefix)
      .Constant("ExtName", AppConst::ExtName)
      .Constant("AssetDir", AppConst::AssetDir)
      .Constant("WebUrl", AppConst::WebUrl)
      .Constant("PlatformIOS", AppConst::PlatformIOS)
      .Constant("PlatformAndroid", AppConst::PlatformAndroid)
      .Constant("PlatformEditor", AppConst::PlatformEditor)
      .StaticProperty("UserId", &AppConst::UserId)
      .StaticProperty("SocketPort", &AppConst::SocketPort)
      .StaticProperty("SocketAddress", &AppConst::SocketAddress)
      .StaticProperty("FrameworkRoot", &AppConst::FrameworkRoot);
  lua::StaticClass(state, "LuaConst")
      .StaticProperty("luaDir", &LuaConst::luaDir)
      .StaticProperty("toluaDir", &LuaConst::toluaDir)
      .Constant("osDir", LuaConst::osDir)
      .StaticProperty("luaResDir", &LuaConst::luaResDir)
      .StaticProperty("zbsDir", &LuaConst::zbsDir)
      .StaticProperty("openLuaSocket", &LuaConst::openLuaSocket)
      .StaticProperty("openLuaDebugger", &LuaConst::openLuaDebugger);
}

}  // namespace

void BindBoot(lua::State& state) {
  BindUtil(state);
  BindConstants(state);
  lua::Class<GameManager>(state, "GameManager")
      .Base<framework::Manager>()
      .Method("CheckExtractResource", &GameManager::CheckExtractResource)
      .Method("CreateLoadingPanelFromResource", &GameManager::CreateLoadingPanelFromResource)
      .Method("RemoveLoadingPanel", &GameManager::RemoveLoadingPanel)
      .Method("CreateUpdatePop", &GameManager::CreateUpdatePop)
      .Method("OnResourceInited", &GameManager::OnResourceInited)
      .StaticProperty("initialize", &GameManager::initialize);
}

}  // namespace shell
