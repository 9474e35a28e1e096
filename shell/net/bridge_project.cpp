#include "shell/net/bridge_project.h"

#include "engine/device/android_java.h"
#include "engine/device/application.h"
#include "engine/log.h"

namespace shell {
namespace {
engine::JavaObjectRef CurrentActivity() {
  return engine::AndroidJavaClass(engine::AndroidBridge::kPlayerClass)
      .GetStatic<engine::JavaObjectRef>("currentActivity");
}
}  // namespace

void BridgeProject::Copy(const std::string& text) {
  engine::AndroidJavaObject helper(engine::Application::identifier() + engine::AndroidBridge::kClipboardHelperSuffix);
  engine::JavaObjectRef activity = CurrentActivity();
  if (!activity) {
    engine::Debug::LogError("activity is null");
    return;
  }
  helper.Call("copyTextToClipboard", {activity, text});
}

std::string BridgeProject::GetAndroidID() {
  engine::JavaObjectRef activity = CurrentActivity();
  if (!activity) return {};
  engine::JavaObjectRef resolver = activity->Call<engine::JavaObjectRef>("getContentResolver");
  return engine::AndroidJavaClass(engine::AndroidBridge::kSecureSettingsClass)
      .CallStatic<std::string>("getString", {resolver, "android_id"});
}

}  // namespace shell
