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
//
// Ordering, as the scripts see it ("WebRequest.OnWebResponse" and
// "WebRequest.OnWebError"): a response arrives on the frame after the one in
// which its request was seen done; responses seen in one frame arrive newest
// request first; a failure (network error, HTTP error status, the 20-second
// time-out) is reported in the frame it is seen, after the responses queued
// in earlier frames; every request gets exactly one of the two, unless Clear
// aborts it first.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/manager_base.h"
#include "lua/value.h"  // complete for the default argument of CallMethod

namespace engine {
class CertificateCheck;
class Image;
class SceneObject;
class Sprite;
class WebRequest;
}  // namespace engine

namespace shell {

// One request in flight: the posted request (owned, disposed when it leaves
// the list) and the API action it was sent for.
struct Request {
  std::shared_ptr<engine::WebRequest> request;
  std::string action;
  Request(std::string act, std::shared_ptr<engine::WebRequest> req) : request(std::move(req)), action(std::move(act)) {}
};

class WebRequestManager : public framework::Manager {
  APPCRADLE_OBJECT(WebRequestManager, framework::Manager)
 public:
  using FormFields = std::vector<std::pair<std::string, std::string>>;
  // A script's parameter table as (key, text) pairs, in the table's order.
  using ParameterTable = std::vector<std::pair<std::string, std::string>>;
  // A finished response waiting for dispatch: (action, server data).
  using Response = std::pair<std::string, std::string>;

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

  // The last request sent (re-sends included): its action and its post
  // string ("action=..." and the parameters, without the envelope). Nullopt
  // before the first; the scripts may overwrite both.
  std::optional<std::string> lastAction;
  std::optional<std::string> lastParam;

  // The scripts are ready: "WebRequest.Start", the seed offset back to 0,
  // then the game-services sign-in and the push-notification set-up.
  void OnInit();
  // "WebRequest.Unload".
  void Unload();
  // "WebRequest.<func>"(args...): its results, nullopt without a Lua manager.
  std::optional<std::vector<lua::Value>> CallMethod(std::string_view func, const std::vector<lua::Value>& args = {});

  // Queues (action, data) for dispatch in the next frame, like a finished
  // response. Any thread; the queue and its lock belong to the process.
  static void AddEvent(std::string _event, std::string data);
  static size_t PendingEventCount();
  // Forgets every queued pair (tests; a fresh process).
  static void DropPendingEvents();

  // "ReSendRequest" re-sends the last request; any other action goes out
  // without parameters ("action=<actionId>").
  void SendMessage(const std::string& actionId);
  // "ReSendRequest" re-sends (the table is ignored); otherwise the table
  // becomes key=escaped value pairs joined by "&" (keys as given, nullopt
  // for no parameters).
  void SendMessage(const std::string& actionId, const std::optional<ParameterTable>& parameterTable);
  // A ready-made parameter text (escaped by the caller, pairs joined by
  // "&"); no "ReSendRequest" check.
  void SendMessage(std::string actionId, std::string parameterStr);
  // To an explicit URL; the forms above send to VHServerUrls' mainURL.
  void SendMessage(const std::string& url, const std::string& actionId, const std::string& buffer);
  // lastAction with lastParam again, to the current mainURL, with a fresh
  // envelope and signature. std::runtime_error before any request.
  void ReSendRequest();
  // Posts one request and keeps it in flight. Sets lastAction and lastParam
  // first; then throws std::invalid_argument for a URL that is not https
  // and whatever building the envelope or the form throws (nothing is sent).
  void SendRequest(const std::string& url, const std::string& action, const std::string& postString);
  void SendConnect() {}
  // Aborts and disposes of every request in flight, newest first; no
  // callback ever arrives for them.
  void Clear();
  // Opens `url` with the system's URL handler; `param` is not used.
  void redirect(std::string_view url, std::string_view param = {});
  // The login result for VHServerUrls (nullopt changes nothing), then the
  // push token to the server.
  void loginReceived(const std::optional<ParameterTable>& parameterTable);

  // Bundle sprites and remote files (shell/content/web_request_assets.cpp).
  // An asset name is a folder and a file split at the first "/"; images are
  // looked up as the texture `file` in the local bundle folder + "_asset",
  // text files as `file` in the bundle `folder`; otherwise they come from
  // VHServerUrls' graphicsURL + the name through the download cache, one
  // download per URL however many ask while it is on its way. Unsafe names
  // raise shell::CacheRequestError to the caller (nothing is registered).
  using FileCallback = std::function<void(const std::string&)>;
  // Images waiting for the sprite of a URL, in the order they asked; an
  // entry exists exactly while its download is pending.
  std::map<std::string, std::vector<engine::Ref<engine::Image>>> ImageDic;
  // Callbacks waiting for the text of a URL, in the order they asked.
  std::map<std::string, std::vector<FileCallback>> fileCallDic;
  // Images waiting for a bundle of a URL, each with the sprite it shows
  // from it, in the order they asked.
  std::map<std::string, std::vector<std::pair<engine::Ref<engine::Image>, std::string>>> bundleImageDic;
  // The sprite pool GetSprite reads; the shell adds nothing to it.
  std::map<std::string, std::shared_ptr<engine::Sprite>> spriteDic;

  // A name ending in ".pvr.ccz" is read as the same name ending in ".png".
  void HolderLoadSprite(engine::Image* image, const std::string& assetName);
  void HolderLoadSpriteFromAB(engine::Image* image, const std::string& bundleName, const std::string& assetName);
  // `callBack` gets the text, or {"results":false} when the download failed.
  void LoadFile(engine::SceneObject* go, const std::string& assetName, FileCallback callBack);
  // Null, with the error assetName + ":not at pool", on a miss.
  std::shared_ptr<engine::Sprite> GetSprite(const std::string& assetName);
  static std::string PrefsGetString(const std::string& key);
  static void PrefsSetString(const std::string& key, const std::string& value);
  // Hands the table to LocalizationSystem::InitContentTable.
  static void GameTextTable(lua::Table textTable);

  // Requests in flight, in the order sent (newest last).
  const std::vector<Request>& CurrentRequestList() const { return m_CurrentRequestList; }

  // The response body as the scripts get it: "+" kept, percent escapes
  // decoded, \' made ', "<color:" made "<color=".
  static std::string CleanResponseText(std::string_view body);
  // Form decoding: "%XX" is a byte, "+" a space; a "%" that starts no
  // escape stays as it is.
  static std::string FormDecode(std::string_view s);

  // The per-frame step: dispatch what earlier frames queued, then scan the
  // requests in flight from the newest down.
  void Update() override;
  void OnDestroy() override;

  // The 20-field device envelope, built fresh on every call. Consumes the
  // one-shot "shouldIgnoreAdId" (a request consumes it only once it is
  // sent, see SignedBody). Throws std::runtime_error when the client
  // identifier file exists but no longer deciphers (the request must not go
  // out under a made-up identity); nothing is consumed then.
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
    // The envelope sent empty advertising fields for "shouldIgnoreAdId":
    // the request that carries it deletes the key once it is sent.
    bool adIdIgnored = false;
  };
  // Throws like QueryString and GetFormData; consumes nothing.
  SignedBody BuildSignedBody(std::string_view postString);
  // name=value pairs joined by "&", both escaped with StringEscapeURL.
  static std::string EncodeForm(const FormFields& fields);
  // A certificate handler for one API request.
  static std::shared_ptr<engine::CertificateCheck> NewCertificateCheck();

 private:
  // QueryString without consuming "shouldIgnoreAdId": `adIdIgnored` tells
  // whether it was 1 (and the advertising fields are empty).
  std::string BuildQueryString(bool* adIdIgnored);
  void Dispatch();
  void Scan();

  // The waiting lists' downloads: the cache key each was asked under (and,
  // for images, the asset name), so a list whose download the cache no
  // longer holds (its manager destroyed, its bundle refused) is dropped,
  // and the images that joined a list outlive its first image's leaving.
  struct WaitingDownload {
    int32_t key = 0;
    std::string assetName;
  };
  void DropStaleWaitingLists();
  void LeaveOtherImageLists(engine::Image* image, const std::string& url, bool asksAgain);
  void RequestSprite(int32_t key, const std::string& url, const std::string& assetName);
  std::map<std::string, WaitingDownload> imageDownloads_, fileDownloads_, bundleDownloads_;

  std::vector<Request> m_CurrentRequestList;
  uint64_t clears_ = 0;  // tells the scan that a callback cleared the list
};

// Runs for "DispatchMessage": hands one queued response, a
// WebRequestManager::Response body, to "WebRequest.OnWebResponse"(action,
// data). A message without a body does nothing.
class WebCommand : public framework::ControllerCommand {
 public:
  void Execute(const framework::Message& message) override;
};

}  // namespace shell
