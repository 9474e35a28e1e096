#pragma once
// One call fills the whole platform profile (Application, DeviceInfo,
// Screen, the Java-bridge stand-in and the preference store) from the
// settings and the paths the command line chose. Tests configure again
// between cases; a failed Configure leaves the previous profile untouched.
//
// Settings read (required ones are a SettingsError naming the key):
//   app.version, app.package_name              required
//   app.target_frame_rate                      optional, 1..1000; without it the Player keeps its own rate
//   device.model, device.os                    required
//   device.android_id, device.unique_id        required
//   device.name                                optional, default: device.model
//   device.system_language                     optional, a DeviceLanguage name, default "English"
//   device.screen                              optional, [width, height], default [1920, 1080]
//   device.dpi                                 optional, default 0 (unknown, as the engine reports it)
//   device.reachability                        optional, "wifi" | "carrier" | "none", default "wifi"
//   assets.max_image_pixels                    optional, width x height of a decoded image, 1..16384^2,
//                                              default 16777216 (4096 x 4096)
//   assets.max_zip_entry_bytes                 optional, unpacked size of a zip entry, 1..2^30, default 256 MiB
//   assets.max_zip_ratio                       optional, unpacked : packed size of a zip entry above 1 MiB,
//                                              1..100000, default 100
#include <string>

namespace engine {

class Player;
class Settings;

struct PlatformPaths {
  std::string packagePath;  // the package folder or zip, absolute
  std::string dataFolder;   // --data; "" keeps the preference store in memory
  std::string temporaryCachePath;
};

namespace Platform {
// Throws SettingsError. Also points Preferences at dataFolder (saving
// the previous folder's store first), empties the clipboard and the list of
// opened URLs, and applies the frame rate to the running Player, if any.
void Configure(const Settings& settings, const PlatformPaths& paths);
bool configured();
// The settings of the last Configure, overrides applied (empty before), for
// the parts that read their own keys (endpoints, switches, secrets).
const Settings& settings();
// Applies the configured frame rate to a Player created after Configure.
void AttachPlayer(Player& player);
// Saves the preference store and forgets the profile.
void Shutdown();
}  // namespace Platform

}  // namespace engine
