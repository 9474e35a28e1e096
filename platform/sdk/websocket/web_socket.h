#pragma once
// A WebSocket client over TLS ("wss://" only), for channel services that push
// short messages.
//
//   sdk::WebSocket ws("wss://chat.example.test/acc");
//   ws.OnOpen += [] { ... };
//   ws.OnMessage += [](const std::vector<uint8_t>& bytes) { ... };
//   StartRoutine(Run(ws.Connect()));   // finishes when the connection ends
//   ...each frame: ws.DispatchMessageQueue();
//
// The socket is served by one thread of the client's own, which receives
// frames and queues them; nothing else runs there. Everything the owner sees
// happens on the main thread: the open, error and close events and the
// completion of the operations arrive in the transfers pump of a later frame
// of the running Player, and the queued frames reach the message handlers
// only when the owner calls DispatchMessageQueue, in the order received.
//
// The server must present a certificate that the system store or the
// engine's extra CA file (engine::WebRequest::extraCaFile(), read when a
// connection starts) vouches for, issued to the host of the URL.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/async_operation.h"

namespace sdk {

enum class WebSocketState { Connecting, Open, Closing, Closed };

// Close codes (RFC 6455). A server may send any other code in 1000..4999;
// it arrives as that number.
enum class WebSocketCloseCode : int {
  Normal = 1000,
  Away = 1001,
  ProtocolError = 1002,
  UnsupportedData = 1003,
  NoStatus = 1005,  // the close frame carried no code
  Abnormal = 1006,  // the connection ended without a close frame (or never opened)
  InvalidData = 1007,
  PolicyViolation = 1008,
  TooBig = 1009,
  ServerError = 1011,
};

// The parts of a "wss://host[:port][/path][?query]" address.
struct WebSocketUrl {
  std::string host;        // an IPv6 literal without its brackets
  std::string port;        // "443" when not given
  std::string target;      // path and query; "/" at least
  std::string hostHeader;  // the Host header: host, and ":port" unless 443

  // Refuses other schemes (plain "ws://" included: the channel is always
  // encrypted), user info, fragments, and white space or control characters
  // anywhere. The error names what is wrong without quoting the address.
  static std::optional<WebSocketUrl> Parse(std::string_view url, std::string* error);
};

// Connect, send and close hand one of these back; a routine can co_await it.
class WebSocketOperation : public engine::AsyncOperation {
 public:
  // Done without an error. A connect succeeds when its connection opened
  // and ended with a close handshake.
  bool succeeded() const { return isDone() && error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  friend class WebSocket;
  void Complete(std::string error) {
    error_ = std::move(error);
    Finish();
  }
  std::string error_;
};

// Handlers run in the order they were added.
template <class... A>
class WebSocketEvent {
 public:
  using Handler = std::function<void(A...)>;
  WebSocketEvent& operator+=(Handler handler) {
    if (handler) handlers_.push_back(std::move(handler));
    return *this;
  }
  void Clear() { handlers_.clear(); }
  size_t count() const { return handlers_.size(); }

 private:
  friend class WebSocket;
  std::vector<Handler> handlers_;
};

struct WebSocketOptions {
  // A received message larger than this fails the connection with TooBig.
  size_t maxMessageBytes = size_t{1} << 20;
  // Real seconds allowed for the TCP connect, the TLS handshake and the
  // WebSocket handshake each, and for the closing handshake.
  double handshakeTimeoutSeconds = 30;
};

class WebSocket {
 public:
  // No connection is made yet. A URL that does not parse is kept: Connect
  // then reports the reason as an error.
  explicit WebSocket(std::string url, WebSocketOptions options = {});
  // Closes an open connection (Away), waiting a moment for the server's
  // answer, then stops the client's thread. Handlers are not called again.
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  WebSocketEvent<> OnOpen;
  WebSocketEvent<const std::string&> OnError;
  WebSocketEvent<WebSocketCloseCode> OnClose;
  WebSocketEvent<const std::vector<uint8_t>&> OnMessage;

  const std::string& url() const { return url_; }
  // As the main thread has been told: Open from the open event on, Closed
  // from the close event on.
  WebSocketState State() const;

  // Opens a connection. The operation finishes only when the connection has
  // ended (after the close event). A failure is an error event, then a close
  // event (Abnormal). Needs a running Player. A client connects once at a
  // time: while it is not Closed, the operation fails at once and nothing
  // else happens.
  std::shared_ptr<WebSocketOperation> Connect();
  // Sends one text frame; the operation finishes once it is written. When
  // the connection is not Open the operation fails at once and nothing is
  // sent.
  std::shared_ptr<WebSocketOperation> SendText(std::string text);
  // Starts the closing handshake (or abandons a connection still being
  // made); the operation finishes when the connection has ended. Finishes at
  // once when already Closed.
  std::shared_ptr<WebSocketOperation> Close(WebSocketCloseCode code = WebSocketCloseCode::Normal);

  // Hands the frames received since the last dispatch to the message
  // handlers on the calling thread, oldest first.
  void DispatchMessageQueue();
  // Delivers the client's events (open, error, close, completions) on the
  // calling thread, without waiting for a frame, until `operation` has
  // finished or `seconds` of real time have passed; true when it finished.
  // For the end of a run, when no frame follows to deliver a close. A
  // handler may destroy the client meanwhile: then it returns at once.
  bool WaitFor(const std::shared_ptr<WebSocketOperation>& operation, double seconds);
  // Received frames waiting for a dispatch.
  size_t queuedMessageCount() const;

  // How long one frame's pump may wait for the client's thread while an
  // operation is unfinished and nothing has arrived (0, the default: never
  // waits). Lets a loop that runs frames as fast as it can (tests) wait for
  // the network instead of spinning.
  static void SetPumpWaitMilliseconds(int milliseconds);

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  std::string url_;
};

}  // namespace sdk
