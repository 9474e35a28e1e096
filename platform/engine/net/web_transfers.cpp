/*
 * Carries http(s) requests over libcurl: StartCurl turns a request into an easy handle on the
 * shared multi handle, Pump drives the transfers, and CompleteFromCurl turns an ended one into a
 * result and error text. While libcurl runs, its callbacks write headers, body pieces and byte
 * counts into the request through a raw pointer, so inFlight_ has to hold the request for as long
 * as its handle is in use. TakeInArrivals may move data between frames but leaves completions to
 * Pump. Pump collects its work first and checks entries again through Live, since a completion can
 * run code that disposes of other requests.
 */
#include "engine/net/web_transfers.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

#include "engine/ascii.h"
#include "engine/player.h"

namespace engine {
namespace {

// The result is a view into the caller's buffer, so it lives no longer than that. Line ends are
// cut at the back only, where libcurl leaves them on a header line.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Fallback for answers whose status line has no reason, as in HTTP/2. An unlisted code gives "",
// and CompleteFromCurl then shows the number alone.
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
  // `detail` is the transfer's error buffer and is used only for codes without a wording here;
  // when it is null or empty, libcurl's general text for the code stands in.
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

// Accepts only the characters HTTP allows in a method token. A blank or line break would otherwise
// end up in the request line and change its meaning.
bool ValidMethod(std::string_view method) {
  static constexpr std::string_view kTokenExtras = "!#$%&'*+-.^_`|~";
  return !method.empty() && std::all_of(method.begin(), method.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           kTokenExtras.find(c) != std::string_view::npos;
  });
}

}  // namespace

using web::kHttps;

// A set ioSource means the source and the poller are already registered, so a later Player's
// EnsurePump keeps them.
void WebTransfers::WaitForIoInFastFrames() {
  if (ioSource) return;
  // Local (file, jar) requests complete in the next pump without waiting.
  ioSource = std::make_unique<IoWait::Source>([this] { return AnyCurlInFlight(); });
  IoWait::SetPoller({[this] { return AnyCurlInFlight(); }, [this](int milliseconds) { TakeInArrivals(milliseconds); },
                     // Only while the poll runs, so the handle cannot be renewed under it.
                     [this] {
                       // The flag goes first, so that the loop in TakeInArrivals finds it set when
                       // the wake-up ends its poll. A wake-up that comes just before the poll is
                       // not lost: libcurl makes the next poll return at once.
                       pollWoken_ = true;
                       curl_multi_wakeup(multi_);
                     }});
}

// Between frames: what arrives moves into the requests' buffers; their
// completions wait for the next pump.
void WebTransfers::TakeInArrivals(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that polls ended early by network activity share one time budget instead of
  // each starting afresh.
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  pollWoken_ = false;
  for (;;) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    // Rounded up: with 0.4 ms left this gives 1, where cutting off would give 0 and end the wait
    // early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Checked after the perform, so even a call with 0 milliseconds moves what has arrived.
    // Finished transfers stay queued in the multi handle until Pump reads them.
    if (running == 0 || left <= 0 || pollWoken_.exchange(false)) return;
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(left), nullptr);
  }
}

// Completes finished transfers first, then local reads, then time-outs, so an answer that arrives
// in the same pump as its time-out wins.
void WebTransfers::Pump() {
  // Does nothing while a transfer is in the multi handle; the flag then stays set and the next
  // pump tries again. It comes before the early return so that an idle pump can renew the handle
  // too.
  if (caStoreStale_) CloseIdleConnections();
  if (inFlight_.empty()) return;
  Player* player = Player::CurrentOrNull();
  // Time-outs measure the outside world: real time under a frame clock.
  const double now = player ? player->clock().RealNow() : 0;

  // What is in flight now; requests sent by the callbacks below wait for the next pump.
  // The list's storage is kept between pumps (a long poll is in flight in
  // nearly every frame); a pump a callback starts makes its own.
  std::vector<std::shared_ptr<WebRequest>> current = std::move(pumpScratch_);
  current.clear();
  current.reserve(inFlight_.size());
  bool anyCurl = false;
  for (auto& [request, keep] : inFlight_) {
    // Shared ownership, because callbacks below may take requests out of inFlight_ while the
    // time-out loop still has to read them.
    current.push_back(keep);
    if (request->transfer_ && request->transfer_->inMulti) anyCurl = true;
  }
  // Time-outs seen in one pump complete in the order the requests were sent.
  std::sort(current.begin(), current.end(),
            [](const auto& a, const auto& b) { return a->transfer_->serial < b->transfer_->serial; });
  std::vector<Pending> local = std::move(localQueue_);
  localQueue_.clear();

  // Read out in full before the first completion runs, since a callback may dispose of a request
  // whose message is still queued.
  std::vector<Finished> finished;
  if (anyCurl) {
    int running = 0;
    curl_multi_perform(multi_, &running);
    ReadFinished(finished);
    // Waits at most once, and only when there is nothing to complete; the second perform and read
    // let what arrived complete in this pump rather than the next.
    if (finished.empty() && local.empty() && waitMilliseconds > 0 && running > 0) {
      curl_multi_poll(multi_, nullptr, 0, waitMilliseconds, nullptr);
      curl_multi_perform(multi_, &running);
      ReadFinished(finished);
    }
  }

  // If the callback of one request disposes of another in this list, Live returns null for the
  // second and its entry is skipped.
  for (const Finished& f : finished)
    if (auto request = Live(f.request, f.serial)) request->CompleteFromCurl(f.code);
  for (const Pending& p : local)
    if (auto request = Live(p.request, p.serial)) request->CompleteLocal();
  // With timeout 20 and a start at 100.0, the request fails in the first pump at 120.0 or later.
  // Without a Player there is no clock, so nothing times out.
  for (auto& request : current)
    if (!request->done_ && request->timeout > 0 && player && now - request->startTime_ >= request->timeout)
      request->Complete(WebRequest::Result::ConnectionError, "Request timeout");
  current.clear();  // the requests are let go; the storage stays
  pumpScratch_ = std::move(current);
}

// --- curl callbacks -----------------------------------------------------------

size_t WebTransfers::OnWrite(char* data, size_t size, size_t count, void* user) {
  // Runs inside curl_multi_perform, so also between frames. The data is not null-terminated.
  auto* request = static_cast<WebRequest*>(user);
  WebRequest::Transfer& t = *request->transfer_;
  const size_t n = size * count;
  if (!t.sawBody) {
    t.sawBody = true;
    // Stays -1 when the server announces no length; the handler then hears of none. An announced
    // length of 0 is passed on.
    curl_off_t length = -1;
    curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length >= 0) {
      request->downloadTotal_ = static_cast<uint64_t>(length);
      if (t.handler) t.handler->ReceiveContentLength(static_cast<uint64_t>(length));
    }
  }
  // Counted before the handler sees the piece, so a refused piece is included, as is a body
  // dropped for want of a handler.
  request->downloadedBytes_ += n;
  if (t.handler && !t.handler->ReceiveData(std::string_view(data, n))) {
    // Tells CompleteFromCurl that the handler ended the transfer; libcurl itself reports just a
    // write error.
    t.handlerFailed = true;
    return 0;  // stops the transfer
  }
  return n;
}

// libcurl calls this once for each header line, status lines included, and stops the transfer if
// the return value differs from the size it passed.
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
      // "HTTP/1.1 404 Not Found" gives "404" and the reason "Not Found". "HTTP/2 200" has no
      // second blank, so the code is the whole rest and the reason stays empty.
      const std::string code(rest.substr(0, sp2));
      request->responseCode_ = std::strtol(code.c_str(), nullptr, 10);
      if (sp2 != std::string_view::npos) request->statusReason_ = std::string(Trim(rest.substr(sp2 + 1)));
    }
    return n;
  }
  // Splits at the first colon, so a value such as a URL keeps its own. The blank line that ends
  // the headers has no colon and is passed over.
  const size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0)
    request->responseHeaders_.emplace_back(std::string(Trim(line.substr(0, colon))),
                                           std::string(Trim(line.substr(colon + 1))));
  return n;
}

int WebTransfers::OnProgress(void* user, curl_off_t dlTotal, curl_off_t, curl_off_t ulTotal, curl_off_t ulNow) {
  auto* request = static_cast<WebRequest*>(user);
  // libcurl passes 0 for a size it does not know; skipping zeros keeps the totals already set by
  // OnWrite and StartCurl.
  if (dlTotal > 0) request->downloadTotal_ = static_cast<uint64_t>(dlTotal);
  if (ulTotal > 0) request->uploadTotal_ = static_cast<uint64_t>(ulTotal);
  if (ulNow > 0) request->uploadedBytes_ = static_cast<uint64_t>(ulNow);
  return 0;
}

// --- starting and ending a transfer --------------------------------------------

bool WebRequest::StartCurl(std::string* error) {
  // Needs transfer_ in place. On false, `error` holds the text to report, inMulti is still false,
  // and whatever was made so far stays in transfer_.
  Transfer& t = *transfer_;
  t.easy = curl_easy_init();
  if (!t.easy) {
    *error = "Cannot start the transfer";
    return false;
  }
  CURL* e = t.easy;
  const bool https = StartsWithIgnoreCase(url, kHttps);
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // ReadFinished gets the request back from this pointer when the transfer ends.
  curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<char*>(this));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // libcurl writes here during the transfer, so the buffer is part of Transfer and not a local.
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WebTransfers::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &WebTransfers::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  // Progress calls are off by default; without this OnProgress would not run.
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
  // A stale store may lack the current extra CA file, so requests started meanwhile do not ask for
  // it.
  if (hasCaBundle && !WebTransfers::Get().caStoreStale()) {
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 86400L);
  }
  if (certificateCheck) {
    const std::string pin = certificateCheck->PinnedPublicKey();
    // If libcurl cannot take the pin, the request fails here rather than going out unpinned.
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
  // Done before the comparisons below, so "post" is treated as POST. Only ASCII letters change,
  // whatever the locale.
  std::transform(verb.begin(), verb.end(), verb.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  bool sendsBody = false;
  if (verb == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (verb == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    // A POST sends its body even when empty; other verbs, such as DELETE, send one only when it
    // has bytes. GET and HEAD ignore body_.
    if (verb == "POST" || !body_.empty()) {
      sendsBody = true;
      // The size must be set before the copy: libcurl then copies exactly that many bytes, where
      // it would otherwise stop at the first NUL.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
      curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body_.c_str());
      uploadTotal_ = body_.size();
    }
    // The POST options above supply the body; this changes just the verb, for example to PUT.
    if (verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, verb.c_str());
  }

  auto append = [&](const std::string& line) {
    // A failed append returns null and leaves the old list intact, so the head is replaced only on
    // success.
    if (curl_slist* next = curl_slist_append(t.headers, line.c_str())) t.headers = next;
  };
  bool hasContentType = false;
  for (const auto& [name, value] : requestHeaders_) {
    hasContentType = hasContentType || EqualsIgnoreCase(name, "Content-Type");
    // "Name;" is how libcurl sends a header with an empty value.
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  // A Content-Type set through SetRequestHeader wins over the one given with the body.
  if (sendsBody && !hasContentType && !contentType_.empty()) append("Content-Type: " + contentType_);
  // A name with nothing after the colon makes libcurl leave out a header it would add itself.
  append("Expect:");  // no 100-continue round trip before the body
  // libcurl does not copy the list, so it has to stay in t.headers until the transfer is over.
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);

  if (curl_multi_add_handle(WebTransfers::Get().multi(), e) != CURLM_OK) {
    *error = "Cannot start the transfer";
    return false;
  }
  // From here on CloseIdleConnections refuses to replace the multi handle, and Pump and the frame
  // wait count this transfer.
  t.inMulti = true;
  return true;
}

void WebRequest::CompleteFromCurl(int curlCode) {
  const auto code = static_cast<CURLcode>(curlCode);
  long status = 0;
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
  responseCode_ = status;
  // Tested before the curl code, which would otherwise turn the handler's refusal into a
  // ConnectionError.
  if (transfer_->handlerFailed) {
    std::string why = transfer_->handler ? transfer_->handler->error() : std::string();
    Complete(Result::DataProcessingError, why.empty() ? "Cannot process the downloaded data" : why);
  } else if (code != CURLE_OK) {
    Complete(Result::ConnectionError, CurlErrorText(code, transfer_->errorBuffer));
  } else if (status >= 400) {
    // An HTTP/2 404 without a reason becomes "HTTP/1.1 404 Not Found"; an unlisted 499 becomes
    // "HTTP/1.1 499". The version in the text is fixed, whatever the server spoke.
    std::string reason = statusReason_.empty() ? ReasonPhrase(status) : statusReason_;
    std::string text = "HTTP/1.1 " + std::to_string(status);
    if (!reason.empty()) text += " " + reason;
    Complete(Result::ProtocolError, std::move(text));
  } else {
    // Every status below 400 lands here, so a 304 counts as a success too.
    Complete(Result::Success, {});
  }
}

}  // namespace engine
