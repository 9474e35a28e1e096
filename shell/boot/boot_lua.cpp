// Script face of the start-up pieces: Util, AppConst, LuaConst, GameManager.
#include <cmath>

#include "engine/scene_object.h"
#include "lua/class.h"
#include "shell/bindings.h"
#include "shell/boot/app_const.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/lua_const.h"
#include "shell/common/util.h"

namespace shell {
namespace {

// Turns a script value into the `Loose` that Util's Int, Long and Float take. The switch goes by
// the value's actual Lua type and converts nothing itself: the string "12" stays a string and
// `true` stays a boolean, so the number each becomes is decided in Util alone.
Loose ToLoose(const lua::Value& v) {
  switch (v.type()) {
    case lua::Value::Type::Boolean: return v.boolean();
    case lua::Value::Type::Number: return v.number();
    case lua::Value::Type::String: return v.string();
    // Nil, tables, functions and other kinds all arrive as the empty alternative, so a script
    // passing nil still reaches Util instead of failing here.
    default: return std::monostate{};
  }
}

bool IsWhole(double v) { return std::isfinite(v) && std::floor(v) == v; }

// Util functions whose signature suits scripts are bound directly. Lambdas stand where something
// must be adapted: `lua::FilePath` arguments are unwrapped to their `value`, loose arguments go
// through ToLoose, and overloads are picked by parameter type. Child and Peer are registered twice
// under one name, for a SceneObject and for a Transform, so a script can pass either.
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
      .Function("GetParentDir", [](const lua::FilePath& dir, int lv) { return Util::GetParentDir(dir.value, lv); })
      .Function("GetFileText", [](const lua::FilePath& path) { return Util::GetFileText(path.value); })
      .Function("md5", &Util::md5)
      .Function("md5file", [](const lua::FilePath& path) { return Util::md5file(path.value); })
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
                  // Both bounds must be whole: (1, 10) goes to the integer form, (1, 2.5) to the
                  // float one. A script that writes 0.0 and 1.0 gets the integer form too, since
                  // the values alone decide.
                  if (IsWhole(min) && IsWhole(max)) return Util::Random(static_cast<int>(min), static_cast<int>(max));
                  // The casts select the float overload. Both forms return through the lambda's
                  // double, so the script receives a plain number in either case.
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
      .Function("LogError", &Util::LogError)
      // Util.CallMethod(module, func, ...): the results as a table; nil when
      // there is no Lua manager, no such function or the call failed.
      .Function("CallMethod", [](std::string_view module, std::string_view func, lua::RestArgs args) {
        // `args` holds whatever the script passed after `module` and `func`, so those two are not
        // repeated among the forwarded values.
        return Util::CallMethod(module, func, args.values);
      });
}

// Compile-time constants are handed over by value. Members that can change while the program runs
// are bound by address, because copying them here would freeze what they hold at binding time,
// such as an empty `UserId` and a `SocketPort` of 0. A new AppConst member should follow the same
// split.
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
  // Only `osDir` is passed by value; the other members are bound by address, like the changeable
  // ones of AppConst.
  lua::StaticClass(state, "LuaConst")
      .StaticProperty("luaDir", &LuaConst::luaDir)
      .StaticProperty("bindingLuaDir", &LuaConst::bindingLuaDir)
      .Constant("osDir", LuaConst::osDir)
      .StaticProperty("luaResDir", &LuaConst::luaResDir)
      .StaticProperty("zbsDir", &LuaConst::zbsDir)
      .StaticProperty("openLuaSocket", &LuaConst::openLuaSocket)
      .StaticProperty("openLuaDebugger", &LuaConst::openLuaDebugger);
}

}  // namespace

// BindShell calls this after lua::BindComponentClasses. The two static tables need no instance,
// while GameManager is bound as a class with methods called on an object.
void BindBoot(lua::State& state) {
  BindUtil(state);
  BindConstants(state);
  // Naming framework::Manager as the base ties the script class to the C++ inheritance.
  // `initialize` belongs to the class rather than to one manager, hence a static property among
  // the methods.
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
