/*
 * Reads the package settings into one validated snapshot and answers address, secret and
 * build-switch queries from it. Get builds the snapshot on first access; a bad setting throws
 * before anything is stored, so the next access reads again. After that just the selected server
 * address changes, through SetSERVER_URL. VHServerUrls is a second lazily made object that copies
 * its addresses from the snapshot once and later takes those of a login result. Reset drops both,
 * so neither outlives a change of settings.
 */
#include "shell/net/vh_const.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/device/platform.h"
#include "engine/device/settings.h"

namespace shell {
namespace {

// The settings after checking. Apart from serverUrl, the fields stay as Read left them.
struct State {
  std::string menuWithServer;
  std::string withServerList;
  std::string timestamp;
  std::string keychainKey;
  std::string bodySalt;
  std::string serverSalt;
  std::string deviceHashSalt;
  int64_t timeOffset = 0;
  int32_t timeMultiplier = 1;
  std::string pinnedKey;
  int64_t maxResponseBytes = VHConst::kDefaultMaxResponseBytes;
  int64_t maxDownloadBytes = VHConst::kDefaultMaxDownloadBytes;
  std::string devServerUrl;
  std::string prodUrl;
  std::string contentUrl;
  VHConst::ServerUrls serverUrls;
  std::string serverUrl;
  std::string resUrl;
};

std::unique_ptr<State>& Slot() {
  static std::unique_ptr<State> state;
  return state;
}

// Shared ownership lets a holder keep the old object after the slot is reset.
std::shared_ptr<VHServerUrls>& UrlsSlot() {
  static std::shared_ptr<VHServerUrls> urls;
  return urls;
}

// The message carries the key and the rule that was broken, not the value, because some of the
// keys are secrets.
[[noreturn]] void Bad(std::string_view key, std::string_view what) {
  throw engine::SettingsError("setting " + std::string(key) + " " + std::string(what));
}

// Paths are joined to these addresses with a leading "/", so "host//" becomes "host" and the
// joined address gets a single slash.
std::string TrimTrailingSlashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string RequireHttps(const engine::Settings& s, std::string_view key) {
  std::string url = s.RequireString(key);
  if (!VHConst::IsHttpsUrl(url)) Bad(key, "must be an https address");
  return TrimTrailingSlashes(std::move(url));
}

// Bytes above 0x7f fail whether char is signed (negative, below 0x20) or unsigned (above 0x7e). An
// empty text passes.
bool PrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

std::string RequireSecret(const engine::Settings& s, std::string_view key) {
  std::string value = s.RequireString(key);
  if (!PrintableAscii(value)) Bad(key, "must be printable ASCII characters");
  return value;
}

// libcurl's pin list: "sha256//<base64 of 32 bytes>" entries joined by ";".
bool ValidPinList(std::string_view pins) {
  constexpr std::string_view prefix = "sha256//";
  size_t start = 0;
  // The "<=" gives one more round when the list is empty or ends in ";". That round sees an empty
  // entry, which lacks the prefix, so such a list is refused.
  while (start <= pins.size()) {
    size_t end = pins.find(';', start);
    if (end == std::string_view::npos) end = pins.size();
    std::string_view entry = pins.substr(start, end - start);
    if (entry.substr(0, prefix.size()) != prefix) return false;
    entry.remove_prefix(prefix.size());
    // 32 bytes take 44 base64 characters: ten groups of four for 30 bytes, then one group for the
    // last 2 bytes, ending in a single "=".
    if (entry.size() != 44 || entry.back() != '=') return false;
    unsigned char digest[48];
    // EVP_DecodeBlock counts the padding as a zero byte, so a valid entry yields 33 rather than
    // 32; characters outside base64 make it return -1.
    if (EVP_DecodeBlock(digest, reinterpret_cast<const unsigned char*>(entry.data()), 44) != 33) return false;
    start = end + 1;
  }
  return true;
}

// Builds the state in a local object and throws on the first setting that breaks a rule, so a
// caller gets a complete state or none.
std::unique_ptr<State> Read(const engine::Settings& s) {
  auto st = std::make_unique<State>();
  st->withServerList = s.GetString("build.WITH_SERVERLIST", "false");
  st->menuWithServer = s.GetString("build.MENU_WITH_SERVER", "true");
  st->timestamp = s.GetString("build.TIMESTAMP", "");
  if (!st->timestamp.empty() &&
      (st->timestamp.size() != 10 ||
       !std::all_of(st->timestamp.begin(), st->timestamp.end(), [](unsigned char c) { return std::isdigit(c); })))
    Bad("build.TIMESTAMP", "must be ten decimal digits");

  st->keychainKey = RequireSecret(s, "secrets.KEYCHAIN_KEY");
  if (st->keychainKey.size() != 32) Bad("secrets.KEYCHAIN_KEY", "must be 32 printable ASCII characters");
  st->bodySalt = RequireSecret(s, "secrets.TRANSACTION_BODY_HASH_SALT");
  st->serverSalt = RequireSecret(s, "secrets.SERVER_SALT");
  st->deviceHashSalt = RequireSecret(s, "secrets.DEVICE_HASH_SALT");
  st->timeOffset = s.RequireInt64("secrets.SERVER_TIME_OFFSET");
  // Read as 64 bits so that the range test sees the real number. Narrowed first, 2^32 + 1 would
  // turn into 1 and pass.
  const int64_t multiplier = s.RequireInt64("secrets.SERVER_TIME_MULTIPLIER");
  if (multiplier < 1 || multiplier > std::numeric_limits<int32_t>::max())
    Bad("secrets.SERVER_TIME_MULTIPLIER", "must be a positive 32-bit integer");
  st->timeMultiplier = static_cast<int32_t>(multiplier);
  st->pinnedKey = s.GetString("tls.pinned_public_key", "");
  if (!st->pinnedKey.empty() && !ValidPinList(st->pinnedKey))
    Bad("tls.pinned_public_key", "must be \"sha256//<base64>\" entries joined by \";\"");

  st->maxResponseBytes = s.GetInt64("servers.max_response_bytes", VHConst::kDefaultMaxResponseBytes);
  if (st->maxResponseBytes < 1 || st->maxResponseBytes > VHConst::kMaxMaxResponseBytes)
    Bad("servers.max_response_bytes", "must be from 1 to " + std::to_string(VHConst::kMaxMaxResponseBytes));
  st->maxDownloadBytes = s.GetInt64("servers.max_download_bytes", VHConst::kDefaultMaxDownloadBytes);
  if (st->maxDownloadBytes < 1 || st->maxDownloadBytes > VHConst::kMaxMaxResponseBytes)
    Bad("servers.max_download_bytes", "must be from 1 to " + std::to_string(VHConst::kMaxMaxResponseBytes));

  st->prodUrl = RequireHttps(s, "servers.prod_url");
  st->devServerUrl = RequireHttps(s, "servers.dev_server_url");
  st->contentUrl = RequireHttps(s, "servers.content_url");
  const auto devServers = s.RequireStringPairs("servers.dev_servers");
  if (devServers.size() != 4) Bad("servers.dev_servers", "must list four [name, folder] pairs");
  for (const auto& [name, folder] : devServers) {
    if (name.empty() || folder.empty()) Bad("servers.dev_servers", "has an empty name or folder");
    // These two names are appended after the loop. A pair listed under either would come earlier
    // and win in FindServerUrl.
    if (name == "qa" || name == "prod") Bad("servers.dev_servers", "must not use the names \"qa\" or \"prod\"");
    for (const auto& [other, url] : st->serverUrls)
      if (other == name) Bad("servers.dev_servers", "names a server twice");
    // The folder sits between two fixed parts: "a" gives the test host followed by
    // "/a/vesperhold". The new pair also joins the list that later names are compared with.
    st->serverUrls.emplace_back(name, st->devServerUrl + "/" + folder + VHConst::SERVER_SUB_URL);
  }
  st->serverUrls.emplace_back("qa", st->devServerUrl + "/qa" + VHConst::SERVER_SUB_URL);
  st->serverUrls.emplace_back("prod", st->prodUrl);

  // Developer builds start at production too; another server is used once SetSERVER_URL has
  // accepted it.
  st->serverUrl = st->prodUrl;
  // Derived from production once, so a later SetSERVER_URL does not move it.
  st->resUrl = st->prodUrl + "/graphics/";
  return st;
}

State& Get() {
  auto& slot = Slot();
  // When Read throws, the slot stays null and the next call tries the settings again.
  if (!slot) slot = Read(engine::Platform::settings());
  return *slot;
}

}  // namespace

std::string VHConst::MENU_WITH_SERVER() { return Get().menuWithServer; }
std::string VHConst::WITH_SERVERLIST() { return Get().withServerList; }
std::string VHConst::TIMESTAMP() { return Get().timestamp; }
VHConst::ServerUrls VHConst::SERVER_URLS() { return Get().serverUrls; }

// The comparison is exact, case included, and the result is a copy that stays valid after Reset.
std::optional<std::string> VHConst::FindServerUrl(std::string_view name) {
  for (const auto& [n, url] : Get().serverUrls)
    if (n == name) return url;
  return std::nullopt;
}

std::string VHConst::DEV_SERVER_URL() { return Get().devServerUrl; }
std::string VHConst::PROD_URL() { return Get().prodUrl; }
std::string VHConst::CONTENT_URL() { return Get().contentUrl; }
std::string VHConst::RES_URL() { return Get().resUrl; }
std::string VHConst::KEYCHAIN_KEY() { return Get().keychainKey; }
std::string VHConst::TRANSACTION_BODY_HASH_SALT() { return Get().bodySalt; }
std::string VHConst::SERVER_SALT() { return Get().serverSalt; }
std::string VHConst::DEVICE_HASH_SALT() { return Get().deviceHashSalt; }
int64_t VHConst::SERVER_TIME_OFFSET() { return Get().timeOffset; }
int32_t VHConst::SERVER_TIME_MULTIPLIER() { return Get().timeMultiplier; }
std::string VHConst::PINNED_PUBLIC_KEY() { return Get().pinnedKey; }
int64_t VHConst::MAX_RESPONSE_BYTES() { return Get().maxResponseBytes; }
int64_t VHConst::MAX_DOWNLOAD_BYTES() { return Get().maxDownloadBytes; }

// A "{" in WITH_SERVERLIST hands the decision to MENU_WITH_SERVER. Otherwise the list value
// decides alone. Both must be exactly "true", so "True" or "1" means not a developer build.
bool VHConst::IS_DEVELOP() {
  const State& st = Get();
  if (st.withServerList.find('{') != std::string::npos) return st.menuWithServer == "true";
  return st.withServerList == "true";
}

std::string VHConst::SERVER_URL() { return Get().serverUrl; }

// Outside a developer build the argument is ignored without being checked, so even a malformed
// address does not throw there. An accepted value is stored as given, without the trimming that
// the settings get.
void VHConst::SetSERVER_URL(const std::string& value) {
  State& st = Get();
  st.serverUrl = st.prodUrl;
  if (!IS_DEVELOP()) return;
  if (!IsHttpsUrl(value)) throw std::invalid_argument("VHConst.SERVER_URL must be an https address");
  st.serverUrl = value;
}

// Assets follow the selected server when a developer build has left production. In the other cases
// they come from the content host, which is a setting separate from the production API address.
std::string VHConst::SERVER_ASSET_URL() {
  const State& st = Get();
  if (IS_DEVELOP() && st.serverUrl != st.prodUrl) return st.serverUrl + kAssetPath;
  return st.contentUrl + kAssetPath;
}

void VHConst::Load() { Get(); }

void VHConst::Reset() {
  Slot().reset();
  CUSTOM_DVID.clear();
  VHServerUrls::Reset();
}

// Works on the text alone. The size test refuses a bare scheme and also keeps the reads below in
// bounds.
bool VHConst::IsHttpsUrl(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  if (url.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
  const char first = url[scheme.size()];
  // One of these characters straight after the scheme would mean that the host is empty.
  return first != '/' && first != '?' && first != '#' && first != ':';
}

VHServerUrls& VHServerUrls::Instance() { return *Shared(); }

// Copies the server selected at this moment: a later SetSERVER_URL leaves an existing object's
// mainURL alone. The object enters the slot when its fields are filled, so a settings error leaves
// the slot empty for another try.
std::shared_ptr<VHServerUrls> VHServerUrls::Shared() {
  auto& slot = UrlsSlot();
  if (!slot) {
    auto urls = std::make_shared<VHServerUrls>();
    urls->mainURL = VHConst::SERVER_URL() + VHConst::SERVER_SUB_URL2;
    urls->graphicsURL = VHConst::RES_URL();
    urls->particlesURL = VHConst::RES_URL() + "particles/";
    slot = std::move(urls);
  }
  return slot;
}

void VHServerUrls::Reset() { UrlsSlot().reset(); }

void VHServerUrls::loginReceived(const std::optional<Login>& parameterTable) {
  if (!parameterTable) return;
  // Returns a reference into parameterTable, which outlives the assignments below. With duplicate
  // keys the first one counts.
  auto value = [&](const char* key) -> const std::string& {
    for (const auto& [k, v] : *parameterTable)
      if (k == key) {
        if (!VHConst::IsHttpsUrl(v))
          throw std::runtime_error(std::string("login result: '") + key + "' is not an https address");
        return v;
      }
    throw std::runtime_error(std::string("login result has no key '") + key + "'");
  };
  // This address is a base that gets the script path appended; the other two are taken as they
  // stand.
  mainURL = value("server_data_url") + VHConst::SERVER_SUB_URL2;
  graphicsURL = value("akamai_server_url");
  particlesURL = value("particles_url");
}

}  // namespace shell
