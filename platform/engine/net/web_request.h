#pragma once
// Web requests: http(s) through one process-wide libcurl multi handle pumped
// by the frame loop (no thread per request), local files through "file://PATH"
// and package entries through "jar:file://PACKAGE!/ENTRY" (a zip or folder
// package). A request sent in one frame completes in a later frame, never
// inside Send.
//
//   auto req = WebRequest::Post(url, form);
//   req->timeout = 20;
//   co_await req->Send();
//   if (req->result() == WebRequest::Result::Success) Use(req->downloadHandler->text());
//
// https always verifies the peer and the host name against the system CA
// store plus the extra CA file (SetExtraCaFile); a certificate handler can
// pin the server's public key on top. Redirects are followed, but an https
// request never follows one to plain http.
//
// Requests are used on the main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/async_operation.h"
#include "engine/net/download_handler.h"

namespace engine {

// Form fields sent as an application/x-www-form-urlencoded body, in the order
// they were added.
class WebForm {
 public:
  void AddField(std::string name, std::string value);
  void AddField(std::string name, int value) { AddField(std::move(name), std::to_string(value)); }
  // The encoded body: name=value pairs joined by "&"; letters, digits and
  // "*-._" stay, a space becomes "+", every other byte "%XX".
  std::string data() const;
  std::string contentType() const { return "application/x-www-form-urlencoded"; }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  // One value encoded the way data() encodes it.
  static std::string Encode(std::string_view text);

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Decides which server certificates an https request accepts beyond the
// standard validation, which always runs.
class CertificateCheck {
 public:
  virtual ~CertificateCheck();
  // The public keys the server's certificate must carry, as libcurl takes
  // them: "sha256//<base64>" entries joined by ";" ("" accepts any key).
  virtual std::string PinnedPublicKey() const;
};

class WebRequest;

// The operation Send returns; it keeps its request alive, and a
// request in flight keeps its operation.
class WebRequestAsyncOperation : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request) : request_(std::move(request)) {}
  const std::shared_ptr<WebRequest>& webRequest() const { return request_; }
  float progress() const override;

 private:
  friend class WebRequest;
  void Complete() { Finish(); }
  std::shared_ptr<WebRequest> request_;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

  // Use through a std::shared_ptr (the factories make one): a request that is
  // not shared cannot be sent.
  WebRequest(std::string url, std::string method);
  ~WebRequest();  // disposes
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // GET with a buffer download handler.
  static std::shared_ptr<WebRequest> Get(std::string url);
  // POST of the form's encoded fields with a buffer download handler.
  static std::shared_ptr<WebRequest> Post(std::string url, const WebForm& form);
  // POST of `body` as it is, with a buffer download handler.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string body, std::string contentType);

  std::string url;
  std::string method;
  int timeout = 0;  // seconds on the engine clock; 0 = none
  std::shared_ptr<CertificateCheck> certificateCheck;
  std::shared_ptr<DownloadHandler> downloadHandler;  // null: the body is dropped

  // Replaces an earlier value of the same (case-insensitive) name. Throws
  // std::invalid_argument for a name or value that would break the header
  // (empty name, CR, LF, NUL, or a colon or blank in the name) and
  // std::logic_error once the request is sent.
  void SetRequestHeader(std::string name, std::string value);
  std::string GetRequestHeader(std::string_view name) const;
  // The request body (empty for GET); replaceable until the request is sent.
  void SetBody(std::string body, std::string contentType);
  const std::string& body() const { return body_; }

  // Starts the request; it completes in a later frame's pump. Needs a
  // running Player (the pump joins it on the first send under each Player;
  // requests still in flight when a Player goes away carry on under the next
  // one, their time-outs counted afresh). Throws std::logic_error when sent
  // twice or disposed.
  std::shared_ptr<WebRequestAsyncOperation> Send();

  bool isDone() const { return done_; }
  Result result() const { return result_; }
  const std::string& error() const { return error_; }
  long responseCode() const { return responseCode_; }  // 0 without an HTTP answer
  // 0..1 while in flight when the size is known (0 otherwise), 1 when done.
  float downloadProgress() const;
  float uploadProgress() const;
  uint64_t downloadedBytes() const { return downloadedBytes_; }
  // A response header by case-insensitive name ("" when absent); repeated
  // headers are joined with ", ".
  std::string GetResponseHeader(std::string_view name) const;

  // Stops a request in flight: it completes at once with ConnectionError
  // "Request aborted". Before sending, the request completes that way in the
  // first pump after it is sent. No effect once done.
  void Abort();
  // Aborts a request in flight and frees its transfer. Safe to call twice
  // and in any state; the request keeps its results.
  void Dispose();
  bool isDisposed() const { return disposed_; }

  // A PEM file of CA certificates trusted in addition to the system store
  // ("" for none). Applies to connections made afterwards (idle ones are
  // closed). A file that cannot be read is logged as an error and adds nothing.
  static void SetExtraCaFile(std::string pemPath);
  static const std::string& extraCaFile();
  // Gives a libcurl easy handle made elsewhere (the worker thread's
  // downloads) the same rules: http/https only, https never redirected to
  // http, peer and host verified, the extra CA file trusted. Set the CA file
  // before such transfers start.
  static void ApplySecureDefaults(void* curlEasyHandle, bool https);
  // How long one pump may wait for network activity while transfers are in
  // flight and none is ready (0, the default: never waits). Lets a loop that
  // pumps as fast as it can wait for the network instead of spinning.
  static void SetPumpWaitMilliseconds(int milliseconds);
  // Closes the connections kept alive for reuse, when no http(s) transfer is
  // in flight (otherwise nothing happens). Shut-down and tests use it; a new
  // extra CA file does it too, so trust changes do not wait for a reconnect.
  static void CloseIdleConnections();
  // Requests sent and not yet done, process-wide.
  static size_t inFlightCount();

 private:
  friend class WebTransfers;
  struct Transfer;
  void Complete(Result result, std::string error);
  void CompleteFromCurl(int curlCode);
  void CompleteLocal();
  void FreeTransfer();
  bool StartCurl(std::string* error);

  std::string body_;
  std::string contentType_;
  std::vector<std::pair<std::string, std::string>> requestHeaders_;

  bool sent_ = false;
  bool done_ = false;
  bool disposed_ = false;
  bool abortRequested_ = false;
  Result result_ = Result::InProgress;
  std::string error_;
  long responseCode_ = 0;
  std::string statusReason_;
  std::vector<std::pair<std::string, std::string>> responseHeaders_;
  uint64_t downloadedBytes_ = 0;
  uint64_t downloadTotal_ = 0;  // announced size of the body, 0 when unknown
  uint64_t uploadedBytes_ = 0;
  uint64_t uploadTotal_ = 0;
  double startTime_ = 0;
  std::unique_ptr<Transfer> transfer_;
  // Held while in flight, so a caller may keep only the operation, or
  // nothing but its completion callback.
  std::shared_ptr<WebRequestAsyncOperation> operation_;
};

}  // namespace engine
