#pragma once
// Application constants; the scripts read them as the global table AppConst.
#include <string>

namespace shell {

struct AppConst {
  static constexpr bool DebugMode = false;
  static constexpr bool ExampleMode = false;
  static constexpr bool UpdateMode = true;
  static constexpr bool LuaByteMode = true;
  static constexpr bool LuaBundleMode = false;  // scripts are plain files under the data folder
  static constexpr int TimerInterval = 1;
  static constexpr int GameFrameRate = 60;
  static constexpr const char* AppName = "Appcradle";
  static constexpr const char* LuaTempDir = "Lua/";
  static constexpr const char* AppPrefix = "Appcradle_";
  static constexpr const char* ExtName = ".unity3d";
  static constexpr const char* AssetDir = "StreamingAssets";
  static constexpr const char* WebUrl = "http://localhost:6688/";
  static constexpr const char* PlatformIOS = "ios";
  static constexpr const char* PlatformAndroid = "android";
  static constexpr const char* PlatformEditor = "editor";

  static inline std::string UserId;
  static inline int SocketPort = 0;
  static inline std::string SocketAddress;

  // The engine's application data folder + "/Appcradle".
  static std::string FrameworkRoot();
};

}  // namespace shell
