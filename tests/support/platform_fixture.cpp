/*
 * Gives a test a configured platform built from one settings text, which serves both as the
 * package's settings.json and as the source of the profile. Construction installs the package and
 * then configures the platform; destruction undoes both while the temporary folders and the Player
 * still exist. Overrides change only the parsed profile, not the file in the package.
 */
#include "support/platform_fixture.h"

#include "engine/assets/package.h"
#include "engine/device/platform.h"
#include "engine/device/settings.h"

namespace testsupport {

// The service URLs point at a loopback port, so a request that a test does not redirect stays on
// the machine.
const char* const kTestSettings = R"({
  "app": {"version": "1.0.0", "package_name": "com.tessaro.vesperholdandroid"},
  "build": {"WITH_SERVERLIST": "false", "MENU_WITH_SERVER": "true", "TIMESTAMP": "1766400000"},
  "servers": {"prod_url": "https://127.0.0.1:9/vesperhold", "dev_server_url": "https://127.0.0.1:9",
              "dev_servers": [["ann", "ann"], ["ben", "ben"], ["cai", "cai"], ["dee", "dee"]],
              "content_url": "https://127.0.0.1:9"},
  "secrets": {"KEYCHAIN_KEY": "test-keychain-key-0123456789abcd", "TRANSACTION_BODY_HASH_SALT": "test-body-salt-ab ",
              "SERVER_SALT": "ts5lt", "DEVICE_HASH_SALT": "test-device-hashsalt!",
              "SERVER_TIME_OFFSET": 1500000000, "SERVER_TIME_MULTIPLIER": 3},
  "tls": {"ca_file": "", "pinned_public_key": ""},
  "analytics": {"APP_ID": "0123456789abcdef0123456789abcdef", "SERVER_URL": "https://127.0.0.1:9/analytics"},
  "sdk": {"firebase_status": "available", "firebase_token": "test-push-token+a/b=", "token_delay": 0,
          "play_games_sign_in": "success", "play_games_player_id": "g12345678901234567890",
          "play_games_user_name": "Test Player"},
  "device": {"model": "Pixel 7", "name": "Pixel 7", "os": "Android OS 14 / API-34",
             "android_id": "9774d56d682e549c", "unique_id": "a1b2c3d4e5f60718293a4b5c6d7e8f90",
             "system_language": "English", "screen": [1920, 1080], "reachability": "wifi"}
})";

// The folders are members and exist before this body runs. The package is made current before the
// platform is configured.
PlatformTest::PlatformTest(const std::vector<std::string>& overrides) {
  package.Write("settings.json", kTestSettings);
  engine::Package::SetCurrent(engine::Package::Open(package.str(), nullptr));
  Reconfigure(overrides);
}

PlatformTest::~PlatformTest() {
  engine::Platform::Shutdown();
  engine::Package::SetCurrent(nullptr);
}

// Parses the base text afresh, so overrides from an earlier call do not carry over; pass again
// those that should stay.
void PlatformTest::Reconfigure(const std::vector<std::string>& overrides) {
  engine::Settings settings = engine::Settings::Parse(kTestSettings, "test settings");
  settings.ApplyOverrides(overrides);
  engine::Platform::Configure(settings, {package.str(), data.str(), data.str() + "/cache"});
}

}  // namespace testsupport
