#pragma once
// The settings text the benchmarks run the shell with: development values
// only (a server made in the same run checks signatures with the same ones).
#include <string>

namespace benchsupport {

// `apiBase`: the API address ("https://127.0.0.1:PORT/vesperhold"); the
// default is a closed port, for benchmarks that never reach the API.
inline std::string BenchSettings(const std::string& apiBase = "https://127.0.0.1:9/vesperhold") {
  return R"({
  "app": {"version": "1.0.0", "package_name": "com.tessaro.vesperholdandroid"},
  "build": {"WITH_SERVERLIST": "false", "MENU_WITH_SERVER": "true", "TIMESTAMP": "1766400000"},
  "servers": {"prod_url": ")" +
         apiBase + R"(", "dev_server_url": "https://127.0.0.1:9",
              "dev_servers": [["ann", "ann"], ["ben", "ben"], ["cai", "cai"], ["dee", "dee"]],
              "content_url": "https://127.0.0.1:9"},
  "secrets": {"KEYCHAIN_KEY": "bench-keychain-key-0123456789abc", "TRANSACTION_BODY_HASH_SALT": "bench-body-salt-a ",
              "SERVER_SALT": "bn5lt", "DEVICE_HASH_SALT": "bench-device-hashsalt",
              "SERVER_TIME_OFFSET": 1500000000, "SERVER_TIME_MULTIPLIER": 3},
  "tls": {"ca_file": "", "pinned_public_key": ""},
  "device": {"model": "Pixel 7", "name": "Pixel 7", "os": "Android OS 14 / API-34",
             "android_id": "9774d56d682e549c", "unique_id": "a1b2c3d4e5f60718293a4b5c6d7e8f90",
             "system_language": "English", "screen": [1920, 1080], "reachability": "wifi"}
})";
}

}  // namespace benchsupport
