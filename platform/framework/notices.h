#pragma once
// Registry names of the managers, notice names, and the records that travel
// between the worker thread and its listener.
#include <any>
#include <string>
#include <vector>

namespace framework {

namespace ManagerName {
inline constexpr const char* Lua = "LuaManager";
inline constexpr const char* Game = "GameManager";
inline constexpr const char* Timer = "TimeManager";
inline constexpr const char* Sound = "SoundManager";
inline constexpr const char* Panel = "PanelManager";
inline constexpr const char* Network = "NetworkManager";
inline constexpr const char* Resource = "ResourceManager";
inline constexpr const char* Thread = "ThreadManager";
inline constexpr const char* ObjectPool = "ObjectPoolManager";
inline constexpr const char* Webrequest = "WebRequestManager";
inline constexpr const char* WebSocket = "WebSocketManager";
inline constexpr const char* ThinkingAnalytics = "ThinkingAnalyticsManager";
inline constexpr const char* BossAnimationRender = "BossAnimationRenderManager";
}  // namespace ManagerName

namespace NotiConst {
inline constexpr const char* START_UP = "StartUp";
inline constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";
inline constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
inline constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
inline constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
inline constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
}  // namespace NotiConst

// A notice from the worker thread: a file path for "UpdateDownload", a speed
// text for "UpdateProgress".
struct NotiData {
  NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
  std::string evName;
  std::any evParam;
};

// A job for the worker thread. For "UpdateDownload": the source URL, then the
// local destination path.
struct ThreadEvent {
  std::string Key;
  std::vector<std::any> evParams;
};

}  // namespace framework
