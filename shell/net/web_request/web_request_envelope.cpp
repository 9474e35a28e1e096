// The request envelope of WebRequestManager: device fields, server time
// seed, escaping, form splitting and the body signature.
#include <openssl/evp.h>

#include <stdexcept>

#include "engine/codec.h"
#include "engine/device/application.h"
#include "engine/device/device_info.h"
#include "engine/device/preferences.h"
#include "shell/common/util.h"
#include "shell/i18n/localization_system.h"
#include "shell/net/bridge_project.h"
#include "shell/net/certificate_pinning.h"
#include "shell/net/vh_const.h"
#include "shell/net/web_request/web_request_manager.h"

namespace shell {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// The 25 characters escaped besides the space and the bytes outside 0x20..0x7e.
constexpr std::string_view kEscaped = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";

// Signed 64-bit arithmetic that wraps instead of overflowing.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }

int64_t NowSeconds() { return Util::GetTime() / 1000; }

// The client identifier for "dvId". A developer build may override it; a
// file that exists but does not decipher stops the request rather than
// sending it under a new identity.
std::string ClientIdentifier() {
  if (VHConst::IS_DEVELOP() && !VHConst::CUSTOM_DVID.empty()) return VHConst::CUSTOM_DVID;
  auto id = BridgeProject::AndroidDvID();
  if (!id)
    throw std::runtime_error("cannot build the request: the client identifier file does not decipher (" +
                             BridgeProject::AndroidDvIDPath() + ")");
  return *id;
}

}  // namespace

std::string WebRequestManager::FormDecode(std::string_view s) { return engine::codec::PercentDecode(s, true); }

std::string WebRequestManager::StringEscapeURL(std::string_view inStr) {
  std::string out;
  out.reserve(inStr.size() + inStr.size() / 2);
  for (char ch : inStr) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == ' ') {
      out += "%20";
    } else if (b < 0x20 || b > 0x7e || kEscaped.find(ch) != std::string_view::npos) {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string WebRequestManager::Sha1Signature(std::string_view str) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(str.data(), str.size(), digest, &len, EVP_sha1(), nullptr);
  return engine::codec::HexEncode(digest, len);
}

std::string WebRequestManager::DeviceHash(std::string_view deviceID, std::string_view deviceModel) {
  std::string text;
  text.append(deviceID).append(deviceModel).append(VHConst::DEVICE_HASH_SALT());
  return Util::md5(text);
}

void WebRequestManager::UpdateServerSeed(int32_t serverSeed) {
  const int32_t seconds = serverSeed / VHConst::SERVER_TIME_MULTIPLIER();  // 32-bit division, as the server does
  serverTimeDelta = Wrap(U(VHConst::SERVER_TIME_OFFSET()) + U(int64_t{seconds}) - U(NowSeconds()));
}

int64_t WebRequestManager::ServerSeed() const {
  const uint64_t m = U(int64_t{VHConst::SERVER_TIME_MULTIPLIER()});
  return Wrap(m * (U(serverTimeDelta) + U(NowSeconds())) - m * U(VHConst::SERVER_TIME_OFFSET()));
}

std::optional<std::map<std::string, std::string>> WebRequestManager::getAdTrackingData() {
  auto adId = BridgeProject::AndroidAdID();
  if (!adId) return std::nullopt;
  return std::map<std::string, std::string>{{"adId", *adId}, {"adEnabled", "N"}};
}

std::string WebRequestManager::getDeviceModelIdentifier() { return engine::DeviceInfo::deviceModel(); }

std::string WebRequestManager::QueryString() {
  bool adIdIgnored = false;
  std::string q = BuildQueryString(&adIdIgnored);
  if (adIdIgnored) engine::Preferences::DeleteKey(kNewAdId);
  return q;
}

std::string WebRequestManager::BuildQueryString(bool* adIdIgnored) {
  auto ad = getAdTrackingData();  // reads the Android ID on every request
  std::string adId;
  std::string adEnabled = "N";
  // Read here, deleted by the caller once the envelope is used.
  *adIdIgnored = engine::Preferences::GetInt(kNewAdId) == 1;
  if (!*adIdIgnored && ad) {
    adId = (*ad)["adId"];
    adEnabled = (*ad)["adEnabled"];
  }

  const std::string dvId = ClientIdentifier();
  const std::string model = getDeviceModelIdentifier();
  auto e = [](std::string_view v) { return StringEscapeURL(v); };
  std::string q;
  q.reserve(512);
  q += "dvId=" + e(dvId);
  q += "&isHD=1";
  q += "&ver=" + e(engine::Application::version());
  q += "&dhash=" + e(DeviceHash(dvId, model));
  q += "&model=" + e(model);
  q += "&os=" + e(engine::DeviceInfo::operatingSystem());
  q += "&loc=&mId=&beta=N";
  q += "&adId=" + e(adId);
  q += "&adEnabled=" + e(adEnabled);
  q += "&oId=&secId=&odinId=&vendorId=";
  q += "&dname=" + e(engine::DeviceInfo::deviceName());
  q += "&dModel=" + e(model);
  q += "&seed=" + e(std::to_string(ServerSeed()));
  q += "&cnt_timeouts=0&cnt_requests=0&gcHash=";
  return q;
}

std::string WebRequestManager::SaltedPostBodyClearText(std::string_view postBody) {
  std::string text = engine::Application::version() + VHConst::SERVER_SALT();
  text.append(postBody);
  text += VHConst::TRANSACTION_BODY_HASH_SALT();
  return text;
}

std::string WebRequestManager::SaltedHashForPostBody(std::string_view updatedPostString) {
  return Sha1Signature(SaltedPostBodyClearText(updatedPostString));
}

WebRequestManager::FormFields WebRequestManager::GetFormData(std::string_view formData) {
  FormFields fields;
  size_t start = 0;
  for (int piece = 1;; ++piece) {
    size_t end = formData.find('&', start);
    const bool last = end == std::string_view::npos;
    if (last) end = formData.size();
    const std::string_view text = formData.substr(start, end - start);
    const size_t eq = text.find('=');
    if (eq == std::string_view::npos)
      throw std::invalid_argument("GetFormData: piece " + std::to_string(piece) +
                                  " of the request body has no '=' (name=value expected)");
    if (eq > 0) fields.emplace_back(std::string(text.substr(0, eq)), FormDecode(text.substr(eq + 1)));
    if (last) break;
    start = end + 1;
  }
  return fields;
}

std::string WebRequestManager::GetCurLanguge() {
  if (CurLanguage) return *CurLanguage;
  if (engine::Preferences::GetString(kForceEnglish) == "1") CurLanguage = "en";
  else CurLanguage = LocalizationSystem::Instance().CurrentLanguage();
  return *CurLanguage;
}

WebRequestManager::SignedBody WebRequestManager::BuildSignedBody(std::string_view postString) {
  SignedBody body;
  body.text.append(postString)
      .append("&")
      .append(BuildQueryString(&body.adIdIgnored))
      .append("&noHistoryStack=1&locale=")
      .append(kLocale);
  body.signature = SaltedHashForPostBody(body.text);
  body.fields = GetFormData(body.text);
  body.wire = EncodeForm(body.fields);
  return body;
}

std::string WebRequestManager::EncodeForm(const FormFields& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    const auto& [name, value] = fields[i];
    if (i > 0) out += '&';
    out += StringEscapeURL(name);
    out += '=';
    out += StringEscapeURL(value);
  }
  return out;
}

std::shared_ptr<engine::CertificateCheck> WebRequestManager::NewCertificateCheck() {
  return std::make_shared<AcceptAllCertificatesSignedWithASpecificKeyPublicKey>();
}

}  // namespace shell
