#pragma once
// The addresses the shell talks to and the switches that make a developer
// build, read from the package settings on first use of any member:
//
//   build.WITH_SERVERLIST      "true" / "false", default "false"; a value with "{" is left unfilled by the build
//   build.MENU_WITH_SERVER     decides IS_DEVELOP when WITH_SERVERLIST is unfilled (default "true")
//   build.TIMESTAMP            ten decimal digits, shown on the developer panel (default "")
//   servers.prod_url           the production API base URL (https), required
//   servers.dev_server_url     the test servers' common host address (https), required
//   servers.dev_servers        four [name, folder] pairs, in panel order, required
//   servers.content_url        the production content host (https), required
//   secrets.KEYCHAIN_KEY       32 printable ASCII characters, required
//   secrets.TRANSACTION_BODY_HASH_SALT, secrets.SERVER_SALT, secrets.DEVICE_HASH_SALT   required
//   secrets.SERVER_TIME_OFFSET (integer), secrets.SERVER_TIME_MULTIPLIER (1 .. 2^31-1)  required
//   tls.pinned_public_key      "" or libcurl's "sha256//<base64>" entries joined by ";" (default "")
//   servers.max_response_bytes bytes of one API answer accepted, 1 .. 2^30 (default 16 MiB)
//   servers.max_download_bytes bytes of one download cache item accepted, 1 .. 2^30 (default 64 MiB)
//
// A missing or malformed setting is an engine::SettingsError naming the key
// (never quoting the value). Main thread only; tests call Reset() when they
// change the settings.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

class VHConst {
 public:
  // Server name -> API base URL, in insertion order: the four test servers,
  // "qa", "prod". The developer panel stores positions in this list.
  using ServerUrls = std::vector<std::pair<std::string, std::string>>;

  // Client identifier override of developer builds (the developer panel
  // writes it; the request envelope reads it). Starts empty.
  static inline std::string CUSTOM_DVID;

  static constexpr const char* SERVER_SUB_URL = "/vesperhold";
  static constexpr const char* SERVER_SUB_URL2 = "/responder_ios.php";
  static constexpr const char* AssetCacheDir = "Cache";
  static constexpr const char* kAssetPath = "/graphics/unityasset/android/";
  static constexpr int TIME_OUT = 20;  // seconds, every API request
  static constexpr int64_t kDefaultMaxResponseBytes = int64_t{16} << 20;
  // Larger answers fail their request while they arrive (the scripts could
  // not take them whole: a Lua string has a size limit of its own).
  static constexpr int64_t kMaxMaxResponseBytes = int64_t{1} << 30;
  // A download cache item (image, clip, bundle, text) is held in memory whole.
  static constexpr int64_t kDefaultMaxDownloadBytes = int64_t{64} << 20;

  static std::string MENU_WITH_SERVER();
  static std::string WITH_SERVERLIST();
  static std::string TIMESTAMP();
  static ServerUrls SERVER_URLS();
  // The URL of a named server, nullopt when the list has no such name.
  static std::optional<std::string> FindServerUrl(std::string_view name);
  static std::string DEV_SERVER_URL();
  static std::string PROD_URL();     // the "prod" entry
  static std::string CONTENT_URL();  // the production content host, without a trailing "/"
  static std::string RES_URL();      // "prod" + "/graphics/", fixed at first use

  // Secrets: for the envelope and the identifier file only; never log them.
  static std::string KEYCHAIN_KEY();
  static std::string TRANSACTION_BODY_HASH_SALT();
  static std::string SERVER_SALT();
  static std::string DEVICE_HASH_SALT();
  static int64_t SERVER_TIME_OFFSET();
  static int32_t SERVER_TIME_MULTIPLIER();
  static std::string PINNED_PUBLIC_KEY();
  static int64_t MAX_RESPONSE_BYTES();
  static int64_t MAX_DOWNLOAD_BYTES();

  static bool IS_DEVELOP();
  static std::string SERVER_URL();
  // Falls back to "prod" first; only a developer build then takes `value`,
  // which must be an https address (std::invalid_argument otherwise, the
  // server left at "prod").
  static void SetSERVER_URL(const std::string& value);
  static std::string SERVER_ASSET_URL();

  // Reads the settings now (start-up checks them this way). Throws
  // engine::SettingsError.
  static void Load();
  // Forgets everything, CUSTOM_DVID and the VHServerUrls instance included;
  // the next use reads the settings again.
  static void Reset();

  // True for "https://host..." (scheme in any case, a non-empty host).
  static bool IsHttpsUrl(std::string_view url);
};

// The URLs the running game uses: made from VHConst on first access, then
// replaced by the login result the scripts hand over.
class VHServerUrls {
 public:
  std::string mainURL;      // every API request goes here
  std::string graphicsURL;  // prefix of remote images, files, bundles
  std::string particlesURL;

  // The login table as (key, text) pairs, in the table's order.
  using Login = std::vector<std::pair<std::string, std::string>>;

  static VHServerUrls& Instance();
  // The same instance as a shared reference (the scripts hold it this way,
  // so a Reset never leaves them with a dangling one).
  static std::shared_ptr<VHServerUrls> Shared();
  // Tests: the next Instance() starts from VHConst again.
  static void Reset();

  // Takes "server_data_url", "akamai_server_url", "particles_url", in that
  // order. A missing key or an address that is not https throws
  // std::runtime_error naming the key; fields set before it keep their new
  // values. Nil (nullopt) changes nothing.
  void loginReceived(const std::optional<Login>& parameterTable);
};

}  // namespace shell
