#pragma once
// Inside the web requests (net/ only): a request's transfer and the
// process-wide pump that runs them. The parts live by job:
//   web_request.cpp    the request object
//   web_transfers.cpp  the multi handle, its pump and the libcurl callbacks
//   local_urls.cpp     "file://" and "jar:" reads, with the open packages
//   web_trust.cpp      the extra CA store, secure defaults and pinning
//   web_form.cpp       the form encoding
#include <curl/curl.h>
#include <openssl/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/io_wait.h"
#include "engine/net/web_request.h"
#include "engine/player.h"

namespace engine {

class Package;

namespace web {
inline constexpr std::string_view kHttp = "http://";
inline constexpr std::string_view kHttps = "https://";
inline constexpr std::string_view kFile = "file://";
inline constexpr std::string_view kJar = "jar:file://";
}  // namespace web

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
    WaitForIoInFastFrames();
    auto token = std::make_shared<char>(0);
    player.AddPump(FramePhase::Transfers, [token] { Get().Pump(); });
    pumpToken_ = token;
    // Requests left from an earlier Player measure their time-out on this clock now.
    const double now = player.clock().RealNow();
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
  // A request in flight is I/O an unpaced frame waits for, in libcurl's poll.
  void WaitForIoInFastFrames();
  void TakeInArrivals(int milliseconds);
  bool AnyCurlInFlight() const {
    for (const auto& [request, keep] : inFlight_)
      if (request->transfer_ && request->transfer_->inMulti) return true;
    return false;
  }

  // jar: packages stay open between requests; a zip that changed on disk is reopened.
  std::shared_ptr<Package> OpenPackage(const std::string& path, std::string* error);

  void SetExtraCaFile(std::string path);
  const std::string& extraCaFile() const { return extraCaFile_; }
  bool hasExtraCertificates() const { return !extraCerts_.empty(); }
  void AddExtraCertificates(SSL_CTX* ctx) const;

  int waitMilliseconds = 0;
  std::unique_ptr<IoWait::Source> ioSource;
  std::atomic<bool> pollWoken_{false};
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
  std::vector<std::shared_ptr<WebRequest>> pumpScratch_;  // Pump's list of what is in flight, reused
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

}  // namespace engine
