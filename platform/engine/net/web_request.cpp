/*
 * Runs a web request from setup to its single completion. Headers and body can change only until
 * Send, which picks a transfer by URL scheme: curl for http and https, a local read for files and
 * jars, or a prepared failure. Transfers are registered with the shared WebTransfers, whose pump
 * finishes the local ones and early failures later instead of inside Send. Finished, aborted and
 * disposed requests all end in Complete, which frees the transfer, lets the download handler
 * finish or give up, stores the result and then signals the operation.
 */
#include "engine/net/web_request.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ascii.h"
#include "engine/net/web_transfers.h"
#include "engine/player.h"

namespace engine {
namespace {

// A space, control character or colon would end the name early in the header line; bytes above
// 0x7f are let through.
bool ValidHeaderName(std::string_view name) {
  if (name.empty()) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f || c == ':';
  });
}

bool ValidHeaderValue(std::string_view value) {
  // The length is given explicitly, because a plain literal would end at its NUL and that byte
  // would not be searched for.
  return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool HasControlBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace

using web::kFile;
using web::kHttp;
using web::kHttps;
using web::kJar;

float WebRequestAsyncOperation::progress() const {
  // A finished operation reports 1 even when the request failed.
  return isDone() ? 1.f : request_ ? request_->downloadProgress() : 0.f;
}

WebRequest::WebRequest(std::string url_, std::string method_) : url(std::move(url_)), method(std::move(method_)) {}

WebRequest::~WebRequest() { Dispose(); }

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto request = std::make_shared<WebRequest>(std::move(url), "GET");
  request->downloadHandler = std::make_shared<BufferDownloadHandler>();
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const WebForm& form) {
  return Post(std::move(url), form.data(), form.contentType());
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string body, std::string contentType) {
  auto request = std::make_shared<WebRequest>(std::move(url), "POST");
  request->SetBody(std::move(body), std::move(contentType));
  request->downloadHandler = std::make_shared<BufferDownloadHandler>();
  return request;
}

// All checks come before the first change, so a call that throws leaves the headers as they were.
void WebRequest::SetRequestHeader(std::string name, std::string value) {
  if (sent_) throw std::logic_error("WebRequest: cannot set header '" + name + "' after sending " + url);
  if (!ValidHeaderName(name)) throw std::invalid_argument("WebRequest: invalid header name '" + name + "'");
  if (!ValidHeaderValue(value))
    throw std::invalid_argument("WebRequest: invalid value for header '" + name + "' (line break or NUL)");
  // The transfer frames the body itself; a second length would let the body
  // be read as another request.
  if (EqualsIgnoreCase(name, "Content-Length") || EqualsIgnoreCase(name, "Transfer-Encoding"))
    throw std::invalid_argument("WebRequest: header '" + name + "' is set by the transfer");
  // A name set again, in whatever case, replaces the value in place, so it stays in the list once
  // with its first spelling.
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
  // Repeated headers are joined in order of arrival: "a" and "b" give "a, b". The flag, rather
  // than a test for empty output, keeps the separator after an empty first value.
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
  // An unknown total reads as 0 until the request is done, which also avoids dividing by zero.
  if (!sent_ || downloadTotal_ == 0) return 0.f;
  // More bytes than announced may arrive, hence the cap at 1.
  return std::min(1.f, static_cast<float>(static_cast<double>(downloadedBytes_) / downloadTotal_));
}

float WebRequest::uploadProgress() const {
  if (done_) return 1.f;
  if (!sent_ || uploadTotal_ == 0) return 0.f;
  return std::min(1.f, static_cast<float>(static_cast<double>(uploadedBytes_) / uploadTotal_));
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::Send() {
  if (disposed_) throw std::logic_error("WebRequest: cannot send a disposed request: " + url);
  if (sent_) throw std::logic_error("WebRequest: request already sent: " + url);
  // The request is handed to the transfer list and the operation as a shared pointer, so one on
  // the stack cannot be sent.
  auto self = weak_from_this().lock();
  if (!self) throw std::logic_error("WebRequest: a request must be held by a std::shared_ptr to be sent: " + url);
  Player& player = Player::Current();
  WebTransfers& transfers = WebTransfers::Get();
  transfers.EnsurePump(player);

  // Set only after the checks and the pump setup, so a Send that throws there can be tried again.
  sent_ = true;
  startTime_ = player.clock().RealNow();
  auto operation = std::make_shared<WebRequestAsyncOperation>(self);
  operation_ = operation;
  transfer_ = std::make_unique<Transfer>();
  transfer_->serial = transfers.nextSerial++;
  transfer_->handler = downloadHandler;
  // The handler is reset before the transfer starts, so no chunk can reach it in its old state.
  if (transfer_->handler) transfer_->handler->RunBegin(url);
  transfers.Add(self);

  std::string failure;
  // An Abort made before Send is answered here, as a failure that arrives through the operation
  // like the others.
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
    // A fresh transfer carries the failure text under a new serial. It keeps the same handler,
    // already begun, so that Complete can abandon it.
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

// Does nothing once the transfer is gone, so Complete and Dispose can both call it.
void WebRequest::FreeTransfer() {
  if (!transfer_) return;
  if (transfer_->easy) {
    // libcurl wants an easy handle taken out of its multi handle before cleanup. The header list
    // goes last, because the easy handle uses it without a copy.
    if (transfer_->inMulti) curl_multi_remove_handle(WebTransfers::Get().multi(), transfer_->easy);
    curl_easy_cleanup(transfer_->easy);
  }
  if (transfer_->headers) curl_slist_free_all(transfer_->headers);
  transfer_.reset();
}

void WebRequest::Complete(Result result, std::string error) {
  // Only the first completion counts; a later one changes neither result nor error.
  if (done_) return;
  auto self = weak_from_this().lock();  // callbacks below may drop the last other reference
  // Taken out before FreeTransfer destroys the transfer that holds it.
  std::shared_ptr<DownloadHandler> handler = transfer_ ? transfer_->handler : nullptr;
  FreeTransfer();
  if (handler) {
    if (result == Result::Success) {
      // A transfer that succeeded can still fail here, when its bytes cannot be turned into the
      // content.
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
  // The result is stored and the request is off the transfer list before the operation is
  // signalled, so its callbacks see the final state.
  auto operation = std::move(operation_);
  WebTransfers::Get().Remove(this);
  if (operation) operation->Complete();
}

// Before Send this only leaves a mark. Afterwards it completes the request within this call,
// callbacks included, and on a finished request it has no effect.
void WebRequest::Abort() {
  if (!sent_) {
    abortRequested_ = true;
    return;
  }
  if (done_) return;
  Complete(Result::ConnectionError, "Request aborted");
}

// Also runs from the destructor, where no shared pointer to the request can be had any more;
// Complete works without one. A disposed request cannot be sent, but its result stays readable.
void WebRequest::Dispose() {
  if (disposed_) return;
  if (sent_ && !done_) Complete(Result::ConnectionError, "Request aborted");
  FreeTransfer();
  disposed_ = true;
}

void WebRequest::SetPumpWaitMilliseconds(int milliseconds) {
  WebTransfers::Get().waitMilliseconds = std::max(0, milliseconds);
}
void WebRequest::CloseIdleConnections() { WebTransfers::Get().CloseIdleConnections(); }
size_t WebRequest::inFlightCount() { return WebTransfers::Get().inFlightCount(); }

}  // namespace engine
