#pragma once
// The settings of the small packages the app tests run: every section the
// shell checks at start-up, with endpoints on a closed local port.
namespace apptest {

inline const char* const kSettings = R"({
  "app": { "version": "1.2.3", "package_name": "com.example.cradle" },
  "build": { "WITH_SERVERLIST": "false", "MENU_WITH_SERVER": "true", "TIMESTAMP": "1766400000" },
  "servers": { "prod_url": "https://127.0.0.1:9/vesperhold", "dev_server_url": "https://127.0.0.1:9",
               "dev_servers": [["ann", "ann"], ["ben", "ben"], ["cai", "cai"], ["dee", "dee"]],
               "content_url": "https://127.0.0.1:9" },
  "secrets": { "KEYCHAIN_KEY": "keychain-secret-value-0123456789", "TRANSACTION_BODY_HASH_SALT": "app-test-body-sal ",
               "SERVER_SALT": "ap5lt", "DEVICE_HASH_SALT": "app-test-device-salt!",
               "SERVER_TIME_OFFSET": 1500000000, "SERVER_TIME_MULTIPLIER": 3 },
  "tls": { "ca_file": "" },
  "device": { "model": "Pixel 7", "os": "Android OS 14 / API-34", "android_id": "9774d56d682e549c",
              "unique_id": "uid-1" }
})";

}  // namespace apptest
