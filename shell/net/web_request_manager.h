#pragma once
// The signed API client: requests in flight, responses handed to the scripts
// in a fixed order, re-sends.
//
// Every request body is the post string ("action=..."), the device envelope
// (QueryString) and a fixed tail; its salted SHA-1 travels in the "Tinaph"
// header. Values are escaped with StringEscapeURL, the one escaping rule of
// envelope values, table parameters and the wire form, so that a body whose
// names and values are already escaped goes on the wire byte for byte as it
// was signed.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/manager_base.h"

namespace engine {
class CertificateHandler;
}

namespace shell {

class WebRequestManager : public framework::Manager {
  APPCRADLE_OBJECT(WebRequestManager, framework::Manager)
 public:
  using FormFields = std::vector<std::pair<std::string, std::string>>;

  // Preference keys: when "shouldIgnoreAdId" is 1 the next envelope sends
  // empty advertising fields and deletes it; "forceEnglish" = "1" sends "en".
  static constexpr const char* kNewAdId = "shouldIgnoreAdId";
  static constexpr const char* kNewKeychain = "shouldCreateNewKeychain";  // offered to scripts only
  static constexpr const char* kForceEnglish = "forceEnglish";
  static constexpr const char* kLocale = "US";
  static constexpr const char* kSignatureHeader = "Tinaph";

  // Turns the device clock into the server's seed clock; 0 until the
  // scripts call UpdateServerSeed.
  int64_t serverTimeDelta = 0;
  // The "Accept-Language" code: nullopt until first needed, then kept (the
  // scripts may overwrite it).
  std::optional<std::string> CurLanguage;

  void OnInit() { serverTimeDelta = 0; }
  void Unload() {}

  // The 20-field device envelope, built fresh on every call. Consumes the
  // one-shot "shouldIgnoreAdId". Throws std::runtime_error when the client
  // identifier file exists but no longer deciphers (the request must not go
  // out under a made-up identity).
  std::string QueryString();
  // md5(deviceID + deviceModel + device hash salt), 32 lower-case hex digits.
  static std::string DeviceHash(std::string_view deviceID, std::string_view deviceModel);
  void UpdateServerSeed(int32_t serverSeed);
  // The "seed" field now: M * (serverTimeDelta + seconds) - M * O.
  int64_t ServerSeed() const;
  // {"adId" = the derived device text, "adEnabled" = "N"}; nullopt without one.
  static std::optional<std::map<std::string, std::string>> getAdTrackingData();
  static std::string getDeviceModelIdentifier();
  // Space as "%20"; bytes outside 0x20..0x7e and @&;:<>=?"'/\!#%+$,{}|^[]`
  // as "%" and two lower-case hex digits; every other byte as it is.
  static std::string StringEscapeURL(std::string_view inStr);
  static std::string Sha1Signature(std::string_view str);
  // version + SERVER_SALT + postBody + TRANSACTION_BODY_HASH_SALT.
  static std::string SaltedPostBodyClearText(std::string_view postBody);
  static std::string SaltedHashForPostBody(std::string_view updatedPostString);
  // Splits at every "&" into (name, form-decoded value); a piece with an
  // empty name is skipped, a piece without "=" throws std::invalid_argument.
  static FormFields GetFormData(std::string_view formData);
  // CurLanguage, computed once: "en" when "forceEnglish" is "1", else the
  // localization system's current language.
  std::string GetCurLanguge();

  // Everything a request carries for one post string.
  struct SignedBody {
    std::string text;       // post string & envelope & "noHistoryStack=1&locale=US"
    std::string signature;  // the "Tinaph" header
    FormFields fields;      // GetFormData(text)
    std::string wire;       // the fields encoded for the POST body
  };
  // Throws like QueryString and GetFormData.
  SignedBody BuildSignedBody(std::string_view postString);
  // name=value pairs joined by "&", both escaped with StringEscapeURL.
  static std::string EncodeForm(const FormFields& fields);
  // A certificate handler for one API request.
  static std::shared_ptr<engine::CertificateHandler> NewCertificateHandler();
};

// Hands one queued web response to the scripts.
class WebCommand : public framework::ControllerCommand {
 public:
  void Execute(const framework::Message& message) override { (void)message; }
};

}  // namespace shell
