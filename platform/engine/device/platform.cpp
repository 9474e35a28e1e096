#include "engine/device/platform.h"

#include <array>
#include <cctype>
#include <utility>

#include "engine/ascii.h"
#include "engine/assets/asset_limits.h"
#include "engine/device/android_java.h"
#include "engine/device/application.h"
#include "engine/device/device_info.h"
#include "engine/device/preferences.h"
#include "engine/device/screen.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/player.h"

namespace engine {

namespace {

// Optional keys without a value in the settings take these.
constexpr const char* kDefaultLanguage = "English";
constexpr int kDefaultScreenWidth = 1920;
constexpr int kDefaultScreenHeight = 1080;
constexpr const char* kDefaultReachability = "wifi";
constexpr int kMaxFrameRate = 1000;

struct Profile {
  bool configured = false;
  std::string version, identifier;
  std::string dataPath, dataFolder, packagedContentFolder, temporaryCachePath;
  DeviceLanguage language = DeviceLanguage::Unknown;
  Reachability reachability = Reachability::Offline;
  int targetFrameRate = -1;
  std::vector<std::string> openedUrls;
  Settings settings;

  std::string deviceModel, deviceName, operatingSystem, uniqueId, androidId;
  int screenWidth = 0, screenHeight = 0;
  float dpi = 0;
};

// Built on the first call, so a getter used while other translation units are still initialising
// finds a constructed profile.
Profile& P() {
  static Profile profile;
  return profile;
}

constexpr std::array<std::pair<DeviceLanguage, const char*>, 44> kLanguages{{
    {DeviceLanguage::Afrikaans, "Afrikaans"},
    {DeviceLanguage::Arabic, "Arabic"},
    {DeviceLanguage::Basque, "Basque"},
    {DeviceLanguage::Belarusian, "Belarusian"},
    {DeviceLanguage::Bulgarian, "Bulgarian"},
    {DeviceLanguage::Catalan, "Catalan"},
    {DeviceLanguage::Chinese, "Chinese"},
    {DeviceLanguage::Czech, "Czech"},
    {DeviceLanguage::Danish, "Danish"},
    {DeviceLanguage::Dutch, "Dutch"},
    {DeviceLanguage::English, "English"},
    {DeviceLanguage::Estonian, "Estonian"},
    {DeviceLanguage::Faroese, "Faroese"},
    {DeviceLanguage::Finnish, "Finnish"},
    {DeviceLanguage::French, "French"},
    {DeviceLanguage::German, "German"},
    {DeviceLanguage::Greek, "Greek"},
    {DeviceLanguage::Hebrew, "Hebrew"},
    {DeviceLanguage::Hungarian, "Hungarian"},
    {DeviceLanguage::Icelandic, "Icelandic"},
    {DeviceLanguage::Indonesian, "Indonesian"},
    {DeviceLanguage::Italian, "Italian"},
    {DeviceLanguage::Japanese, "Japanese"},
    {DeviceLanguage::Korean, "Korean"},
    {DeviceLanguage::Latvian, "Latvian"},
    {DeviceLanguage::Lithuanian, "Lithuanian"},
    {DeviceLanguage::Norwegian, "Norwegian"},
    {DeviceLanguage::Polish, "Polish"},
    {DeviceLanguage::Portuguese, "Portuguese"},
    {DeviceLanguage::Romanian, "Romanian"},
    {DeviceLanguage::Russian, "Russian"},
    {DeviceLanguage::SerboCroatian, "SerboCroatian"},
    {DeviceLanguage::Slovak, "Slovak"},
    {DeviceLanguage::Slovenian, "Slovenian"},
    {DeviceLanguage::Spanish, "Spanish"},
    {DeviceLanguage::Swedish, "Swedish"},
    {DeviceLanguage::Thai, "Thai"},
    {DeviceLanguage::Turkish, "Turkish"},
    {DeviceLanguage::Ukrainian, "Ukrainian"},
    {DeviceLanguage::Vietnamese, "Vietnamese"},
    {DeviceLanguage::ChineseSimplified, "ChineseSimplified"},
    {DeviceLanguage::ChineseTraditional, "ChineseTraditional"},
    {DeviceLanguage::Hindi, "Hindi"},
    {DeviceLanguage::Unknown, "Unknown"},
}};

}  // namespace

const char* DevicePlatformName(DevicePlatform) { return "Android"; }

const char* ReachabilityName(Reachability r) {
  switch (r) {
    case Reachability::Offline: return "Offline";
    case Reachability::CarrierData: return "CarrierData";
    case Reachability::LocalNetwork: return "LocalNetwork";
  }
  return "Offline";
}

std::optional<Reachability> ParseReachabilitySetting(std::string_view word) {
  if (word == "wifi") return Reachability::LocalNetwork;
  if (word == "carrier") return Reachability::CarrierData;
  if (word == "none") return Reachability::Offline;
  return std::nullopt;
}

const char* ReachabilitySettingWord(Reachability r) {
  switch (r) {
    case Reachability::Offline: return "none";
    case Reachability::CarrierData: return "carrier";
    case Reachability::LocalNetwork: return "wifi";
  }
  return "none";
}

const char* DeviceLanguageName(DeviceLanguage language) {
  for (auto& [l, name] : kLanguages)
    if (l == language) return name;
  return "Unknown";
}

std::optional<DeviceLanguage> ParseDeviceLanguage(std::string_view name) {
  for (auto& [l, n] : kLanguages)
    if (EqualsIgnoreCase(n, name)) return l;
  return std::nullopt;
}

std::vector<DeviceLanguage> AllDeviceLanguages() {
  std::vector<DeviceLanguage> out;
  for (auto& [l, _] : kLanguages) out.push_back(l);
  return out;
}

// Application

std::string Application::version() { return P().version; }
std::string Application::identifier() { return P().identifier; }
std::string Application::dataPath() { return P().dataPath; }
std::string Application::dataFolder() { return P().dataFolder; }
std::string Application::packagedContentFolder() { return P().packagedContentFolder; }
std::string Application::temporaryCachePath() { return P().temporaryCachePath; }
DeviceLanguage Application::systemLanguage() { return P().language; }
Reachability Application::internetReachability() { return P().reachability; }
void Application::SetInternetReachability(Reachability r) { P().reachability = r; }

int Application::targetFrameRate() {
  // A running Player may have been given another rate directly, so its own value is reported
  // rather than the stored one.
  if (auto* player = Player::CurrentOrNull()) return player->targetFrameRate();
  return P().targetFrameRate;
}

void Application::SetTargetFrameRate(int fps) {
  // Stored even without a Player, so that AttachPlayer can hand the rate to one that comes later.
  P().targetFrameRate = fps;
  if (auto* player = Player::CurrentOrNull()) player->SetTargetFrameRate(fps);
}

void Application::OpenURL(std::string_view url) {
  if (url.empty()) {
    Log::Warning("Application.OpenURL: empty URL ignored");
    return;
  }
  Log::Info("Application.OpenURL: " + Log::Value(url));  // one line whatever a script passes
  // Recorded exactly as passed, repeats included; the log line above gets the text through
  // Log::Value instead.
  P().openedUrls.emplace_back(url);
}

std::vector<std::string> Application::openedURLs() { return P().openedUrls; }
void Application::ClearOpenedURLs() { P().openedUrls.clear(); }

void Application::Quit() {
  // Without a running Player the request is dropped, and one started later does not see it.
  if (auto* player = Player::CurrentOrNull()) player->RequestQuit();
}

// DeviceInfo, Screen

std::string DeviceInfo::deviceModel() { return P().deviceModel; }
std::string DeviceInfo::deviceName() { return P().deviceName; }
std::string DeviceInfo::operatingSystem() { return P().operatingSystem; }
std::string DeviceInfo::deviceUniqueIdentifier() { return P().uniqueId; }

int Screen::width() { return P().screenWidth; }
int Screen::height() { return P().screenHeight; }
float Screen::dpi() { return P().dpi; }
void Screen::SetResolution(int width, int height) {
  // One bad side rejects the whole call: (1280, 0) leaves both width and height as they were.
  if (width <= 0 || height <= 0) return;
  P().screenWidth = width;
  P().screenHeight = height;
}

// Platform

namespace Platform {

void Configure(const Settings& settings, const PlatformPaths& paths) {
  // Read and check everything first, so that a bad setting changes nothing.
  Profile next;
  next.configured = true;
  next.version = settings.RequireString("app.version");
  next.identifier = settings.RequireString("app.package_name");
  if (settings.Has("app.target_frame_rate")) {
    const int64_t fps = settings.GetInt64("app.target_frame_rate");
    if (fps < 1 || fps > kMaxFrameRate)
      throw SettingsError("setting app.target_frame_rate must be between 1 and " + std::to_string(kMaxFrameRate));
    next.targetFrameRate = static_cast<int>(fps);
  }

  next.deviceModel = settings.RequireString("device.model");
  next.deviceName = settings.GetString("device.name", next.deviceModel);
  next.operatingSystem = settings.RequireString("device.os");
  next.androidId = settings.RequireString("device.android_id");
  next.uniqueId = settings.RequireString("device.unique_id");

  const std::string language = settings.GetString("device.system_language", kDefaultLanguage);
  const auto parsedLanguage = ParseDeviceLanguage(language);
  if (!parsedLanguage)
    throw SettingsError("setting device.system_language: unknown language \"" + language +
                        "\" (English, ChineseSimplified, Japanese, ...)");
  next.language = *parsedLanguage;

  const std::string reachability = settings.GetString("device.reachability", kDefaultReachability);
  const auto parsedReachability = ParseReachabilitySetting(reachability);
  if (!parsedReachability) throw SettingsError("setting device.reachability must be \"wifi\", \"carrier\" or \"none\"");
  next.reachability = *parsedReachability;

  next.screenWidth = kDefaultScreenWidth;
  next.screenHeight = kDefaultScreenHeight;
  if (settings.Has("device.screen")) {
    const auto screen = settings.GetInt64List("device.screen");
    if (screen.size() != 2 || screen[0] <= 0 || screen[1] <= 0 || screen[0] > 100000 || screen[1] > 100000)
      throw SettingsError("setting device.screen must be [width, height] in pixels");
    next.screenWidth = static_cast<int>(screen[0]);
    next.screenHeight = static_cast<int>(screen[1]);
  }
  next.dpi = static_cast<float>(settings.GetDouble("device.dpi", 0));
  if (next.dpi < 0) throw SettingsError("setting device.dpi must not be negative");

  const AssetLimits defaults;
  auto limit = [&](const char* key, int64_t fallback, int64_t max) {
    const int64_t value = settings.GetInt64(key, fallback);
    if (value < 1 || value > max)
      throw SettingsError(std::string("setting ") + key + " must be from 1 to " + std::to_string(max));
    return value;
  };
  AssetLimits limits;
  limits.maxImagePixels = limit("assets.max_image_pixels", defaults.maxImagePixels, AssetLimits::kMaxImagePixels);
  limits.maxZipEntryBytes =
      static_cast<uint64_t>(limit("assets.max_zip_entry_bytes", static_cast<int64_t>(defaults.maxZipEntryBytes),
                                  static_cast<int64_t>(AssetLimits::kMaxZipEntryBytes)));
  limits.maxZipRatio = static_cast<uint64_t>(limit("assets.max_zip_ratio", static_cast<int64_t>(defaults.maxZipRatio),
                                                   static_cast<int64_t>(AssetLimits::kMaxZipRatio)));

  next.dataPath = paths.packagePath;
  next.dataFolder = paths.dataFolder;
  next.temporaryCachePath = paths.temporaryCachePath;
  next.packagedContentFolder = "jar:file://" + paths.packagePath + "!/assets";
  next.settings = settings;

  P() = std::move(next);
  AssetLimits::Set(limits);
  AndroidBridge::Configure(P().androidId, P().identifier);
  Preferences::Configure(paths.dataFolder);
  if (auto* player = Player::CurrentOrNull()) AttachPlayer(*player);
}

bool configured() { return P().configured; }
// Refers into the shared profile, so a reference kept across Configure or Shutdown shows the new
// contents.
const Settings& settings() { return P().settings; }

void AttachPlayer(Player& player) {
  // Skips -1 and any other rate that is not positive, so the Player keeps the rate it has.
  if (P().targetFrameRate > 0) player.SetTargetFrameRate(P().targetFrameRate);
}

void Shutdown() {
  Preferences::Shutdown();
  AssetLimits::Set({});
  AndroidBridge::Configure({}, {});
  P() = Profile{};
}

}  // namespace Platform

}  // namespace engine
