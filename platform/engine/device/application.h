#pragma once
// The running application as the scripts see it. Every value comes from the
// package's settings and the command line through Platform::Configure
// (engine/device/platform.h); until then texts are empty.
//
// The shell always presents itself as an Android phone: platform Android,
// a mobile platform, never the editor.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class DevicePlatform { Android };
const char* DevicePlatformName(DevicePlatform platform);  // "Android"

enum class Reachability { Offline, CarrierData, LocalNetwork };
const char* ReachabilityName(Reachability reachability);
// The settings' words: "wifi", "carrier", "none".
std::optional<Reachability> ParseReachabilitySetting(std::string_view word);
const char* ReachabilitySettingWord(Reachability reachability);

enum class DeviceLanguage {
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,  // reported without a script
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
  ChineseSimplified,
  ChineseTraditional,
  Hindi,
  Unknown,
};
// The enum's own name ("ChineseSimplified").
const char* DeviceLanguageName(DeviceLanguage language);
// By name, ignoring case; nullopt for a name that is not a language.
std::optional<DeviceLanguage> ParseDeviceLanguage(std::string_view name);
std::vector<DeviceLanguage> AllDeviceLanguages();

class Application {
 public:
  static std::string version();     // app.version
  static std::string identifier();  // app.package_name
  static DevicePlatform platform() { return DevicePlatform::Android; }
  static bool isMobilePlatform() { return true; }
  static bool isEditor() { return false; }

  static std::string dataPath();               // the package (folder or zip)
  static std::string dataFolder();             // --data
  static std::string packagedContentFolder();  // "jar:file://" + package + "!/assets"
  static std::string temporaryCachePath();

  static DeviceLanguage systemLanguage();
  static Reachability internetReachability();
  // Lets tests and tools take the device off line (or back) at run time.
  static void SetInternetReachability(Reachability reachability);

  // The running Player's rate when there is one, else the configured one
  // (-1 when neither is known). Setting it also reaches the running Player
  // and the next one attached with Platform::AttachPlayer.
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);

  // Headless: nothing is opened. The URL is logged and recorded in order.
  static void OpenURL(std::string_view url);
  static std::vector<std::string> openedURLs();
  static void ClearOpenedURLs();

  // Asks the running Player to end its run after the current frame.
  static void Quit();
};

}  // namespace engine
