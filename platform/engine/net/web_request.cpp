#include "engine/net/web_request.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "engine/ascii.h"
#include "engine/assets/package.h"
#include "engine/log.h"
#include "engine/player.h"

namespace engine {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

const char* ReasonPhrase(long code) {
  switch (code) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Entity";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 507: return "Insufficient Storage";
    case 511: return "Network Authentication Required";
    default: return "";
  }
}

// The engine's wording for a failed transfer.
std::string CurlErrorText(CURLcode code, const char* detail) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return "Cannot resolve destination host";
    case CURLE_COULDNT_CONNECT: return "Cannot connect to destination host";
    case CURLE_OPERATION_TIMEDOUT: return "Request timeout";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT: return "Unable to complete SSL connection";
    case CURLE_UNSUPPORTED_PROTOCOL: return "Unsupported protocol";
    case CURLE_URL_MALFORMAT: return "Malformed URL";
    case CURLE_TOO_MANY_REDIRECTS: return "Redirect limit exceeded";
    case CURLE_GOT_NOTHING: return "Received no data";
    case CURLE_SEND_ERROR: return "Failed to send data";
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return "Failed to receive data";
    case CURLE_ABORTED_BY_CALLBACK: return "Request aborted";
    default: return std::string("Unknown error: ") + (detail && *detail ? detail : curl_easy_strerror(code));
  }
}

bool ValidHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f || c == ':';
  });
}

bool ValidHeaderValue(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool HasControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

bool ValidMethod(std::string_view method) {
  static constexpr std::string_view kTokenExtras = "!#$%&'*+-.^_`|~";
  return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kTokenExtras.find(c) != std::string_view::npos;
  });
}

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kFile = "file://";
constexpr std::string_view kJar = "jar:file://";

}  // namespace

// --- the process-wide transfer pump ------------------------------------------

struct WebRequest::Transfer {
  enum class Kind { Curl, File, Jar, Failed };
  Kind kind = Kind::Failed;
  uint64_t serial = 0;
  CURL* easy = nullptr;
  bool inMulti = false;
  curl_slist* headers = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::shared_ptr<DownloadHandler> handler;  // the one in place when sent
  bool sawBody = false;
  bool handlerFailed = false;
  std::string failure;  // Kind::Failed: the error to report
};

// One libcurl multi handle for the process, the local reads waiting for the
// next pump, and what every https connection trusts.
class WebTransfers {
 public:
  static WebTransfers& Get() {
    // Never destroyed: requests held by other static objects may still be
    // disposed during exit.
    static WebTransfers* instance = new WebTransfers;
    return *instance;
  }

  CURLM* multi() const { return multi_; }

  // Puts the pump on the running Player unless it is there already; a new
  // Player (tests make one per test) gets its own.
  void EnsurePump(Player& player) {
    if (!pumpToken_.expired()) return;
    auto token = std::make_shared<char>(0);
    player.AddPump(FramePhase::Transfers, [token] { Get().Pump(); });
    pumpToken_ = token;
    // Requests left from an earlier Player measure their time-out on this clock now.
    const double now = player.clock().Now();
    for (auto& [request, keep] : inFlight_) request->startTime_ = now;
  }

  void Add(const std::shared_ptr<WebRequest>& request) { inFlight_[request.get()] = request; }
  void Remove(WebRequest* request) {
    auto it = inFlight_.find(request);
    if (it == inFlight_.end()) return;
    auto keep = std::move(it->second);  // released after the map is consistent again
    inFlight_.erase(it);
  }
  void CloseIdleConnections() {
    for (auto& [request, keep] : inFlight_)
      if (request->transfer_ && request->transfer_->inMulti) return;
    // The connection cache belongs to the multi handle, and so does its CA store.
    curl_multi_cleanup(multi_);
    multi_ = curl_multi_init();
    caStoreStale_ = false;
  }
  // True after the extra CA file changed while transfers were in flight: the
  // multi handle's CA store may predate it until the handle is made anew.
  bool caStoreStale() const { return caStoreStale_; }
  void QueueLocal(WebRequest* request, uint64_t serial) { localQueue_.push_back({request, serial}); }
  size_t inFlightCount() const { return inFlight_.size(); }

  void Pump();

  // jar: packages stay open between requests; a zip that changed on disk is reopened.
  std::shared_ptr<Package> OpenPackage(const std::string& path, std::string* error);

  void SetExtraCaFile(std::string path);
  const std::string& extraCaFile() const { return extraCaFile_; }
  bool hasExtraCertificates() const { return !extraCerts_.empty(); }
  void AddExtraCertificates(SSL_CTX* ctx) const {
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (X509* cert : extraCerts_) X509_STORE_add_cert(store, cert);  // a duplicate is harmless
    ERR_clear_error();
  }

  int waitMilliseconds = 0;
  uint64_t nextSerial = 1;

  // libcurl callbacks; `user` is the request.
  static size_t OnWrite(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow);
  static CURLcode OnSslContext(CURL* easy, void* sslContext, void* user);

 private:
  WebTransfers() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }

  struct Pending {
    WebRequest* request;
    uint64_t serial;
  };
  struct Finished {
    WebRequest* request;
    uint64_t serial;
    CURLcode code;
  };
  // Still the same transfer: the request may have been disposed, and its
  // address reused, by a callback that ran since the pending entry was made.
  std::shared_ptr<WebRequest> Live(WebRequest* request, uint64_t serial) const {
    auto it = inFlight_.find(request);
    if (it == inFlight_.end() || !request->transfer_ || request->transfer_->serial != serial) return nullptr;
    return it->second;
  }
  void ReadFinished(std::vector<Finished>& out) {
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      // Copied out now: the message dies with its handle.
      char* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      auto* request = reinterpret_cast<WebRequest*>(priv);
      if (request && request->transfer_) out.push_back({request, request->transfer_->serial, msg->data.result});
    }
  }

  CURLM* multi_ = nullptr;
  std::unordered_map<WebRequest*, std::shared_ptr<WebRequest>> inFlight_;
  std::vector<Pending> localQueue_;
  std::weak_ptr<void> pumpToken_;
  struct CachedPackage {
    std::shared_ptr<Package> package;
    std::filesystem::file_time_type mtime;
    uintmax_t size = 0;
  };
  std::map<std::string, CachedPackage> packages_;
  std::string extraCaFile_;
  std::vector<X509*> extraCerts_;
  bool caStoreStale_ = false;
};

void WebTransfers::Pump() {
  if (caStoreStale_) CloseIdleConnections();
  if (inFlight_.empty()) return;
  Player* player = Player::CurrentOrNull();
  const double now = player ? player->clock().Now() : 0;

  // What is in flight now; requests sent by the callbacks below wait for the next pump.
  std::vector<std::shared_ptr<WebRequest>> current;
  current.reserve(inFlight_.size());
  bool anyCurl = false;
  for (auto& [request, keep] : inFlight_) {
    current.push_back(keep);
    if (request->transfer_ && request->transfer_->inMulti) anyCurl = true;
  }
  // Time-outs seen in one pump complete in the order the requests were sent.
  std::sort(current.begin(), current.end(), [](const auto& a, const auto& b) {
    return a->transfer_->serial < b->transfer_->serial;
  });
  std::vector<Pending> local = std::move(localQueue_);
  localQueue_.clear();

  std::vector<Finished> finished;
  if (anyCurl) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    ReadFinished(finished);
    if (finished.empty() && local.empty() && waitMilliseconds > 0 && running > 0) {
      curl_multi_poll(multi_, nullptr, 0, waitMilliseconds, nullptr);
      curl_multi_perform(multi_, &running);
      ReadFinished(finished);
    }
  }

  for (const Finished& f : finished)
    if (auto request = Live(f.request, f.serial)) request->CompleteFromCurl(f.code);
  for (const Pending& p : local)
    if (auto request = Live(p.request, p.serial)) request->CompleteLocal();
  for (auto& request : current)
    if (!request->done_ && request->timeout > 0 && player && now - request->startTime_ >= request->timeout)
      request->Complete(WebRequest::Result::ConnectionError, "Request timeout");
}

std::shared_ptr<Package> WebTransfers::OpenPackage(const std::string& path, std::string* error) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  const bool isFile = std::filesystem::is_regular_file(status);
  std::filesystem::file_time_type mtime{};
  uintmax_t size = 0;
  if (isFile) {
    mtime = std::filesystem::last_write_time(path, ec);
    size = std::filesystem::file_size(path, ec);
  }
  auto it = packages_.find(path);
  if (it != packages_.end()) {
    if (std::filesystem::exists(status) && (!isFile || (it->second.mtime == mtime && it->second.size == size)))
      return it->second.package;
    packages_.erase(it);
  }
  auto package = Package::Open(path, error);
  if (package) packages_[path] = {package, mtime, size};
  return package;
}

void WebTransfers::SetExtraCaFile(std::string path) {
  for (X509* cert : extraCerts_) X509_free(cert);
  extraCerts_.clear();
  caStoreStale_ = true;
  CloseIdleConnections();  // a connection trusted under the old file must not be reused
  extraCaFile_ = std::move(path);
  if (extraCaFile_.empty()) return;
  ERR_clear_error();
  BIO* bio = BIO_new_file(extraCaFile_.c_str(), "r");
  if (!bio) {
    Log::Error("WebRequest: cannot read CA file '" + extraCaFile_ + "': " + std::strerror(errno));
    ERR_clear_error();
    return;
  }
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) extraCerts_.push_back(cert);
  BIO_free(bio);
  ERR_clear_error();  // the read that ended the loop
  if (extraCerts_.empty()) Log::Error("WebRequest: no PEM certificate in CA file '" + extraCaFile_ + "'");
}

// --- curl callbacks -----------------------------------------------------------

size_t WebTransfers::OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<WebRequest*>(user);
  WebRequest::Transfer& t = *request->transfer_;
  const size_t n = size * count;
  if (!t.sawBody) {
    t.sawBody = true;
    curl_off_t length = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) {
      request->downloadTotal_ = static_cast<uint64_t>(length);
      if (t.handler) t.handler->ReceiveContentLength(static_cast<uint64_t>(length));
    }
  }
  request->downloadedBytes_ += n;
  if (t.handler && !t.handler->ReceiveData(std::string_view(data, n))) {
    t.handlerFailed = true;
    return 0;  // stops the transfer
  }
  return n;
}

size_t WebTransfers::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<WebRequest*>(user);
  const size_t n = size * count;
  std::string_view line = Trim(std::string_view(data, n));
  if (StartsWithIgnoreCase(line, "HTTP/")) {
    // A new response (after a redirect or an interim 1xx): its headers replace the last one's.
    request->responseHeaders_.clear();
    request->statusReason_.clear();
    const size_t sp = line.find(' ');
    if (sp != std::string_view::npos) {
      std::string_view rest = line.substr(sp + 1);
      const size_t sp2 = rest.find(' ');
      const std::string code(rest.substr(0, sp2));
      request->responseCode_ = std::strtol(code.c_str(), nullptr, 10);
      if (sp2 != std::string_view::npos) request->statusReason_ = std::string(Trim(rest.substr(sp2 + 1)));
    }
    return n;
  }
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0)
    request->responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))),
                                           std::string(Trim(line.substr(colon + 1))));
  return n;
}

int WebTransfers::OnProgress(void* user, curl_off_t dlTotal, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* request = static_cast<WebRequest*>(user);
  if (dlTotal > 0) request->downloadTotal_ = static_cast<uint64_t>(dlTotal);
  if (ulTotal > 0) request->uploadTotal_ = static_cast<uint64_t>(ulTotal);
  if (ulNow > 0) request->uploadedBytes_ = static_cast<uint64_t>(ulNow);
  return 0;
}

CURLcode WebTransfers::OnSslContext(CURL*, void* sslContext, void*) {
  Get().AddExtraCertificates(static_cast<SSL_CTX*>(sslContext));
  return CURLE_OK;
}

// --- form, certificate handler, operation ------------------------------------

void WebForm::AddField(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }

std::string WebForm::Encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
        c == '.' || c == '_') {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string WebForm::data() const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    if (!out.empty()) out += '&';
    out += Encode(name);
    out += '=';
    out += Encode(value);
  }
  return out;
}

CertificateHandler::~CertificateHandler() = default;
std::string CertificateHandler::PinnedPublicKey() const { return {}; }

float WebRequestAsyncOperation::progress() const {
  return isDone() ? 1.f : request_ ? request_->downloadProgress() : 0.f;
}

// --- the request ----------------------------------------------------------------

WebRequest::WebRequest(std::string url_, std::string method_) : url(std::move(url_)), method(std::move(method_)) {}

WebRequest::~WebRequest() { Dispose(); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto request = std::make_shared<WebRequest>(std::move(url), "GET");
  request->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WebForm& form) {
  return Post(std::move(url), form.data(), form.contentType());
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto request = std::make_shared<WebRequest>(std::move(url), "POST");
  request->SetBody(std::move(body), std::move(contentType));
  request->downloadHandler = std::make_shared<DownloadHandlerBuffer>();
  return request;
}

void WebRequest::SetRequestHeader(std::string name, std::string value) {
  if (sent_) throw std::logic_error("WebRequest: cannot set header '" + name + "' after sending " + url);
  if (!ValidHeaderName(name)) throw std::invalid_argument("WebRequest: invalid header name '" + name + "'");
  if (!ValidHeaderValue(value))
    throw std::invalid_argument("WebRequest: invalid value for header '" + name + "' (line break or NUL)");
  // The transfer frames the body itself; a second length would let the body
  // be read as another request.
  if (EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding"))
    throw std::invalid_argument("WebRequest: header '" + name + "' is set by the transfer");
  for (auto& [n, v] : requestHeaders_)
    if (EqualsIgnoreCase(n, name)) {
      v = std::move(value);
      return;
    }
  requestHeaders_.emplace_back(std::move(name), std::move(value));
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
  for (const auto& [n, v] : requestHeaders_)
    if (EqualsIgnoreCase(n, name)) return v;
  return {};
}

void WebRequest::SetBody(std::string body, std::string contentType) {
  if (sent_) throw std::logic_error("WebRequest: cannot change the body after sending " + url);
  body_ = std::move(body);
  contentType_ = std::move(contentType);
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  std::string out;
  bool found = false;
  for (const auto& [n, v] : responseHeaders_) {
    if (!EqualsIgnoreCase(n, name)) continue;
    if (found) out += ", ";
    out += v;
    found = true;
  }
  return out;
}

float WebRequest::downloadProgress() const {
  if (done_) return 1.f;
  if (!sent_ || downloadTotal_ == 0) return 0.f;
  return std::min(1.f, static_cast<float>(static_cast<double>(downloadedBytes_) / downloadTotal_));
}

float WebRequest::uploadProgress() const {
  if (done_) return 1.f;
  if (!sent_ || uploadTotal_ == 0) return 0.f;
  return std::min(1.f, static_cast<float>(static_cast<double>(uploadedBytes_) / uploadTotal_));
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (disposed_) throw std::logic_error("WebRequest: cannot send a disposed request: " + url);
  if (sent_) throw std::logic_error("WebRequest: request already sent: " + url);
  auto self = weak_from_this().lock();
  if (!self) throw std::logic_error("WebRequest: a request must be held by a std::shared_ptr to be sent: " + url);
  Player& player = Player::Current();
  WebTransfers& transfers = WebTransfers::Get();
  transfers.EnsurePump(player);

  sent_ = true;
  startTime_ = player.clock().Now();
  auto operation = std::make_shared<WebRequestAsyncOperation>(self);
  operation_ = operation;
  transfer_ = std::make_unique<Transfer>();
  transfer_->serial = transfers.nextSerial++;
  transfer_->handler = downloadHandler;
  if (transfer_->handler) transfer_->handler->RunBegin(url);
  transfers.Add(self);

  std::string failure;
  if (abortRequested_) {
    failure = "Request aborted";
  } else if (HasControlBytes(url)) {
    failure = "Malformed URL";
  } else if (StartsWithIgnoreCase(url, kHttp) || StartsWithIgnoreCase(url, kHttps)) {
    transfer_->kind = Transfer::Kind::Curl;
    if (StartCurl(&failure)) return operation;
  } else if (StartsWithIgnoreCase(url, kFile)) {
    transfer_->kind = Transfer::Kind::File;
  } else if (StartsWithIgnoreCase(url, kJar)) {
    transfer_->kind = Transfer::Kind::Jar;
  } else {
    failure = "Unsupported protocol";
  }
  if (!failure.empty()) {
    FreeTransfer();  // drops a half-made curl handle
    transfer_ = std::make_unique<Transfer>();
    transfer_->serial = transfers.nextSerial++;
    transfer_->handler = downloadHandler;
    transfer_->kind = Transfer::Kind::Failed;
    transfer_->failure = std::move(failure);
  }
  // Local reads and early failures complete in the next pump, like a transfer would.
  transfers.QueueLocal(this, transfer_->serial);
  return operation;
}

bool WebRequest::StartCurl(std::string* error) {
  Transfer& t = *transfer_;
  t.easy = curl_easy_init();
  if (!t.easy) {
    *error = "Cannot start the transfer";
    return false;
  }
  CURL* e = t.easy;
  const bool https = StartsWithIgnoreCase(url, kHttps);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char*>(this));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebTransfers::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebTransfers::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &WebTransfers::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  ApplySecureDefaults(e, https);
  // The connections of the multi handle share one CA store, read once from
  // the system bundle, instead of parsing the bundle for each connection
  // (tens of ms apiece, so a burst of requests would time out). libcurl
  // keeps such a store only without a CA folder, so the folder is left out
  // where the bundle holds the system's CAs; the store goes with the handle
  // when the extra CA file changes.
  static const bool hasCaBundle = curl_version_info(CURLVERSION_NOW)->cainfo != nullptr;
  if (hasCaBundle && !WebTransfers::Get().caStoreStale()) {
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 86400L);
  }
  if (certificateHandler) {
    const std::string pin = certificateHandler->PinnedPublicKey();
    if (!pin.empty() && curl_easy_setopt(e, CURLOPT_PINNEDPUBLICKEY, pin.c_str()) != CURLE_OK) {
      *error = "Unable to complete SSL connection";
      return false;
    }
  }

  std::string verb = method.empty() ? "GET" : method;
  if (!ValidMethod(verb)) {
    *error = "Invalid request method '" + verb + "'";
    return false;
  }
  std::transform(verb.begin(), verb.end(), verb.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  bool sendsBody = false;
  if (verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (verb == "POST" || !body_.empty()) {
      sendsBody = true;
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body_.c_str());
      uploadTotal_ = body_.size();
    }
    if (verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  auto append = [&](const std::string& line) {
    if (curl_slist* next = curl_slist_append(t.headers, line.c_str())) t.headers = next;
  };
  bool hasContentType = false;
  for (const auto& [name, value] : requestHeaders_) {
    hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
    // "Name;" is how libcurl sends a header with an empty value.
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  if (sendsBody && !hasContentType && !contentType_.empty()) append("Content-Type: " + contentType_);
  append("Expect:");  // no 100-continue round trip before the body
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

  if (curl_multi_add_handle(WebTransfers::Get().multi(), e) != CURLM_OK) {
    *error = "Cannot start the transfer";
    return false;
  }
  t.inMulti = true;
  return true;
}

void WebRequest::FreeTransfer() {
  if (!transfer_) return;
  if (transfer_->easy) {
    if (transfer_->inMulti) curl_multi_remove_handle(WebTransfers::Get().multi(), transfer_->easy);
    curl_easy_cleanup(transfer_->easy);
  }
  if (transfer_->headers) curl_slist_free_all(transfer_->headers);
  transfer_.reset();
}

void WebRequest::CompleteFromCurl(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
  responseCode_ = status;
  if (transfer_->handlerFailed) {
    std::string why = transfer_->handler ? transfer_->handler->error() : std::string();
    Complete(Result::DataProcessingError, why.empty() ? "Cannot process the downloaded data" : why);
  } else if (code != CURLE_OK) {
    Complete(Result::ConnectionError, CurlErrorText(code, transfer_->errorBuffer));
  } else if (status >= 400) {
    std::string reason = statusReason_.empty() ? ReasonPhrase(status) : statusReason_;
    std::string text = "HTTP/1.1 " + std::to_string(status);
    if (!reason.empty()) text += " " + reason;
    Complete(Result::ProtocolError, std::move(text));
  } else {
    Complete(Result::Success, {});
  }
}

void WebRequest::CompleteLocal() {
  Transfer& t = *transfer_;
  std::string content;
  std::string failure;
  bool ok = false;
  if (t.kind == Transfer::Kind::Failed) {
    failure = t.failure;
  } else if (t.kind == Transfer::Kind::File) {
    std::string path = url.substr(kFile.size());
    if (StartsWithIgnoreCase(path, "localhost/")) path.erase(0, 9);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      failure = "Cannot read file '" + path + "': it is a folder";
    } else if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      char buffer[64 * 1024];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
      ok = !std::ferror(f);
      if (!ok) failure = "Cannot read file '" + path + "': read error";
      std::fclose(f);
    } else {
      failure = "Cannot read file '" + path + "': " + std::strerror(errno);
    }
  } else {
    const std::string rest = url.substr(kJar.size());
    const size_t bang = rest.find("!/");
    if (bang == std::string::npos) {
      failure = "Malformed jar URL (no \"!/\" after the package): " + url;
    } else {
      std::string why;
      const std::string packagePath = rest.substr(0, bang);
      if (auto package = WebTransfers::Get().OpenPackage(packagePath, &why)) {
        if (auto bytes = package->Read(rest.substr(bang + 2), &why)) {
          content = std::move(*bytes);
          ok = true;
        }
      }
      if (!ok) failure = why.empty() ? "Cannot read " + url : why;
    }
  }
  if (!ok) {
    Complete(Result::ConnectionError, std::move(failure));
    return;
  }
  downloadTotal_ = content.size();
  downloadedBytes_ = content.size();
  if (t.handler) {
    t.handler->ReceiveContentLength(content.size());
    if (!t.handler->ReceiveData(content)) {
      std::string why = t.handler->error();
      Complete(Result::DataProcessingError, why.empty() ? "Cannot process the downloaded data" : why);
      return;
    }
  }
  Complete(Result::Success, {});
}

void WebRequest::Complete(Result result, std::string error) {
  if (done_) return;
  auto self = weak_from_this().lock();  // callbacks below may drop the last other reference
  std::shared_ptr<DownloadHandler> handler = transfer_ ? transfer_->handler : nullptr;
  FreeTransfer();
  if (handler) {
    if (result == Result::Success) {
      if (!handler->RunComplete()) {
        result = Result::DataProcessingError;
        error = handler->error();
      }
    } else {
      handler->RunAbandon();
    }
  }
  done_ = true;
  result_ = result;
  error_ = std::move(error);
  auto operation = std::move(operation_);
  WebTransfers::Get().Remove(this);
  if (operation) operation->Complete();
}

void WebRequest::Abort() {
  if (!sent_) {
    abortRequested_ = true;
    return;
  }
  if (done_) return;
  Complete(Result::ConnectionError, "Request aborted");
}

void WebRequest::Dispose() {
  if (disposed_) return;
  if (sent_ && !done_) Complete(Result::ConnectionError, "Request aborted");
  FreeTransfer();
  disposed_ = true;
}

void WebRequest::ApplySecureDefaults(void* curlEasyHandle, bool https) {
  CURL* e = static_cast<CURL*>(curlEasyHandle);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // An https request never continues in the clear.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 32L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (WebTransfers::Get().hasExtraCertificates()) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &WebTransfers::OnSslContext);
    // A cached store would outlive a change of the extra CA file.
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  }
}

void WebRequest::SetExtraCaFile(std::string pemPath) { WebTransfers::Get().SetExtraCaFile(std::move(pemPath)); }
const std::string& WebRequest::extraCaFile() { return WebTransfers::Get().extraCaFile(); }
void WebRequest::SetPumpWaitMilliseconds(int milliseconds) {
  WebTransfers::Get().waitMilliseconds = std::max(0, milliseconds);
}
void WebRequest::CloseIdleConnections() { WebTransfers::Get().CloseIdleConnections(); }
size_t WebRequest::inFlightCount() { return WebTransfers::Get().inFlightCount(); }

}  // namespace engine
