#include "sdk/websocket/web_socket.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "engine/io_wait.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/player.h"

namespace sdk {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;

// Shared by all clients in the process. Zero means a pump does not block waiting for network
// events.
std::atomic<int> g_pumpWaitMs{0};

// While the owner is away, the closing handshake of a destroyed client gets
// this long before the thread is stopped regardless.
constexpr auto kShutdownGrace = std::chrono::seconds(1);
// The message limit is checked after each piece, so the buffer can exceed the limit by at most
// about this much.
constexpr size_t kReadPiece = 64 * 1024;
// How long after a send an unpaced frame waits for the answer at most.
constexpr auto kAnswerWait = std::chrono::milliseconds(20);

struct Event {
  enum class Kind { Open, Error, Close, Finished };
  explicit Event(Kind k, uint64_t op = 0, std::string t = {}, int c = 0)
      : kind(k), operation(op), text(std::move(t)), code(c) {}
  Kind kind;
  uint64_t operation = 0;  // Finished: the operation's id
  std::string text;        // Error: the message; Finished: the operation's error
  int code = 0;            // Close
};

// What the client's thread hands over to the main thread.
struct Inbox {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Event> events;
  std::deque<std::vector<uint8_t>> messages;
  uint64_t arrivals = 0;         // events and messages pushed so far
  uint64_t messageArrivals = 0;  // messages alone
  bool connectionLive = false;   // a connection was started and has not ended

  // The batch enters under one lock, so the main thread takes it whole and in order. It raises
  // `arrivals` by one whatever its size; readers compare that counter only for change.
  void Push(std::vector<Event> batch, bool connectionEnded) {
    {
      std::lock_guard lock(mutex);
      for (auto& e : batch) events.push_back(std::move(e));
      ++arrivals;
      if (connectionEnded) connectionLive = false;
    }
    // Notified after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    arrived.notify_all();
    engine::IoWait::Notify();
  }
  void PushMessage(std::vector<uint8_t> bytes) {
    {
      std::lock_guard lock(mutex);
      messages.push_back(std::move(bytes));
      ++arrivals;
      ++messageArrivals;
    }
    arrived.notify_all();
    engine::IoWait::Notify();
  }
};

// Spelled out as ASCII ranges, so the answer does not depend on the C locale.
bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The extra file adds to the system's authorities and does not replace them. Load errors are
// ignored here: with no usable authority, verify_peer makes the handshake fail, and that error is
// then reported.
ssl::context MakeTlsContext(const std::string& caFile) {
  ssl::context ctx(ssl::context::tls_client);
  ctx.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3);
  SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
  error_code ignored;
  ctx.set_default_verify_paths(ignored);
  // An unreadable file adds nothing (the engine reports it when it is set).
  if (!caFile.empty()) ctx.load_verify_file(caFile, ignored);
  ctx.set_verify_mode(ssl::verify_peer);
  return ctx;
}

// One connection's life, on the client's thread only: resolve, connect, TLS
// and WebSocket handshakes, then the read loop and a queue of writes (one
// write in flight at a time).
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(net::io_context& ioc, std::shared_ptr<Inbox> inbox, WebSocketUrl url, WebSocketOptions options,
             const std::string& caFile, uint64_t connectOperation)
      : inbox_(std::move(inbox)),
        url_(std::move(url)),
        options_(options),
        connectOperation_(connectOperation),
        ctx_(MakeTlsContext(caFile)),
        resolver_(ioc),
        ws_(ioc, ctx_) {}

  // Each pending step holds a shared_ptr to the connection, which keeps it alive until its last
  // handler has run. The object must therefore be owned by a shared_ptr before this is called.
  void Start() {
    resolver_.async_resolve(url_.host, url_.port,
                            beast::bind_front_handler(&Connection::OnResolve, shared_from_this()));
  }

  void Send(uint64_t operation, std::string text) {
    if (!open_ || closing_ || ended_) return Finish(operation, "the connection is not open");
    writes_.emplace_back(operation, std::move(text));
    // A text stays at the front of the queue until OnWrite removes it, so a size of one means
    // nothing was in flight. With more, OnWrite starts the next write, because the stream allows
    // one at a time.
    if (writes_.size() == 1) DoWrite();
  }

  // operation 0: nobody waits for the answer.
  void RequestClose(uint64_t operation, WebSocketCloseCode code) {
    // The close event has already gone out, so there is nothing to wait for and the request
    // succeeds at once.
    if (ended_) return Finish(operation, "");
    if (operation) closeOperations_.push_back(operation);
    // A further request joins the close under way: its operation finishes in End with the others,
    // and its code is not used.
    if (closing_) return;
    closing_ = true;
    if (!open_) {
      // Still connecting: abandon the step in progress.
      resolver_.cancel();
      // End is not called here. Closing the socket or cancelling the lookup makes the pending
      // step's handler run, and that handler sees closing_ and ends the connection.
      beast::get_lowest_layer(ws_).close();
      return;
    }
    // The read loop is still pending and may see the close as well. Whichever handler comes first
    // calls End, and ended_ makes the other a no-op.
    ws_.async_close(websocket::close_reason(static_cast<uint16_t>(code)), [self = shared_from_this()](error_code ec) {
      if (ec) return self->Fail("close", ec);
      self->End(self->ReasonCode(), "");
    });
  }

 private:
  std::chrono::steady_clock::duration HandshakeTimeout() const {
    // The cast is needed because a duration in floating-point seconds does not convert implicitly
    // to the clock's whole ticks; a value such as 2.5 seconds keeps its fraction.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(options_.handshakeTimeoutSeconds));
  }

  void OnResolve(error_code ec, tcp::resolver::results_type results) {
    // Tested before `ec` in each connecting step, because a step may have succeeded just before
    // the close was requested, and its result alone would let the connection go on.
    if (closing_) return End(WebSocketCloseCode::Abnormal, "");
    if (ec) return Fail("resolve", ec);
    // Set again before the TLS handshake, so the timeout applies to each step and not to the whole
    // connect: with 10 seconds, TCP connect and TLS get up to 10 each.
    beast::get_lowest_layer(ws_).expires_after(HandshakeTimeout());
    beast::get_lowest_layer(ws_).async_connect(results,
                                               beast::bind_front_handler(&Connection::OnConnect, shared_from_this()));
  }

  void OnConnect(error_code ec, tcp::endpoint) {
    if (closing_) return End(WebSocketCloseCode::Abnormal, "");
    if (ec) return Fail("connect", ec);
    // The certificate must be issued to the host of the URL: a name (sent
    // as SNI too) or an IP address.
    SSL* ssl = ws_.next_layer().native_handle();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    error_code notAnAddress;
    // Parsing serves as the test for an address literal: an error means the host is a name. The
    // distinction matters because names and addresses are matched against different certificate
    // entries, and SNI carries names only.
    net::ip::make_address(url_.host, notAnAddress);
    if (notAnAddress) {
      SSL_set_tlsext_host_name(ssl, url_.host.c_str());
      // A wildcard in the certificate has to stand for a whole label; one that covers just part of
      // a label does not match. This and the expected host must be set before the handshake,
      // during which they are checked.
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), url_.host.size());
    } else {
      X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str());
    }
    beast::get_lowest_layer(ws_).expires_after(HandshakeTimeout());
    ws_.next_layer().async_handshake(ssl::stream_base::client,
                                     beast::bind_front_handler(&Connection::OnTlsHandshake, shared_from_this()));
  }

  void OnTlsHandshake(error_code ec) {
    if (closing_) return End(WebSocketCloseCode::Abnormal, "");
    if (ec) return Fail("TLS handshake", ec);
    beast::get_lowest_layer(ws_).expires_never();  // the WebSocket layer times itself from here
    // Only the handshake time is replaced; the other settings keep Beast's suggested values for a
    // client.
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
    timeouts.handshake_timeout = HandshakeTimeout();
    ws_.set_option(timeouts);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.set(beast::http::field::user_agent, "appcradle"); }));
    ws_.read_message_max(0);  // no limit of its own: OnRead enforces ours
    ws_.async_handshake(url_.hostHeader, url_.target,
                        beast::bind_front_handler(&Connection::OnHandshake, shared_from_this()));
  }

  void OnHandshake(error_code ec) {
    if (closing_) return End(WebSocketCloseCode::Abnormal, "");
    if (ec) return Fail("WebSocket handshake", ec);
    // From here Send accepts texts, RequestClose does a proper closing handshake, and CodeFor may
    // give a more exact code than Abnormal.
    open_ = true;
    inbox_->Push({Event(Event::Kind::Open)}, false);
    DoRead();
  }

  // Reads in pieces so that a message over the limit is refused before it
  // is all in memory.
  void DoRead() {
    ws_.async_read_some(buffer_, kReadPiece, beast::bind_front_handler(&Connection::OnRead, shared_from_this()));
  }

  void OnRead(error_code ec, size_t) {
    if (ended_) return;
    // The peer's close frame arrived, which is an ordinary end: its code is passed on and no error
    // is reported.
    if (ec == websocket::error::closed) return End(ReasonCode(), "");
    if (ec) return Fail("read", ec);
    // Checked before is_message_done, so a message that crosses the limit with its last piece is
    // refused too. One of exactly maxMessageBytes is accepted.
    if (buffer_.size() > options_.maxMessageBytes) return RefuseMessage();
    if (!ws_.is_message_done()) return DoRead();
    auto data = buffer_.data();
    // A flat_buffer keeps its content in one block, so a pointer pair covers the whole message.
    const auto* begin = static_cast<const uint8_t*>(data.data());
    inbox_->PushMessage(std::vector<uint8_t>(begin, begin + data.size()));
    // The buffer must be empty before the next read, since its size is taken as the size of the
    // message in progress.
    buffer_.consume(buffer_.size());
    DoRead();
  }

  // Starts no further read, so the rest of the message is not collected.
  void RefuseMessage() {
    buffer_.clear();
    std::string error = "WebSocket " + url_.hostHeader + ": read failed: a message is larger than " +
                        std::to_string(options_.maxMessageBytes) + " bytes";
    // A close is already under way and a second one must not be started, so the connection ends
    // right here.
    if (closing_) return End(WebSocketCloseCode::TooBig, std::move(error));
    closing_ = true;
    // The result of the close is ignored: the peer may not answer properly, yet the end is
    // reported as TooBig either way.
    ws_.async_close(websocket::close_reason(websocket::close_code::too_big),
                    [self = shared_from_this(), error = std::move(error)](error_code) mutable {
                      self->End(WebSocketCloseCode::TooBig, std::move(error));
                    });
  }

  // The buffer points into the queued string without copying it. That holds because appending to a
  // deque does not move its elements, and the front is not removed until OnWrite.
  void DoWrite() {
    ws_.text(true);
    ws_.async_write(net::buffer(writes_.front().second),
                    beast::bind_front_handler(&Connection::OnWrite, shared_from_this()));
  }

  void OnWrite(error_code ec, size_t) {
    // The id is copied first, as the entry holding it goes away on the next line.
    const uint64_t operation = writes_.front().first;
    writes_.pop_front();
    // A failed write ends only itself; the read loop sees the connection end.
    Finish(operation, ec ? Describe("write", ec) : "");
    // Texts still queued will not be sent any more. Each is finished with an error so its
    // operation does not stay pending. End leaves this to the write in flight, whose handler runs
    // once the socket is closed.
    if (ec || ended_) {
      for (auto& [op, text] : writes_) Finish(op, "the connection is not open");
      writes_.clear();
      return;
    }
    if (!writes_.empty()) DoWrite();
  }

  // A close frame may carry no code; Beast then reports 0, which maps to NoStatus.
  WebSocketCloseCode ReasonCode() const {
    const auto code = static_cast<int>(ws_.reason().code);
    return code == 0 ? WebSocketCloseCode::NoStatus : static_cast<WebSocketCloseCode>(code);
  }

  // Before the WebSocket handshake is done every failure is Abnormal. Afterwards a text that is
  // not valid UTF-8 gives InvalidData, tested ahead of the broader protocol_violation condition.
  WebSocketCloseCode CodeFor(error_code ec) const {
    if (!open_) return WebSocketCloseCode::Abnormal;
    if (ec == websocket::error::bad_frame_payload) return WebSocketCloseCode::InvalidData;
    if (ec == websocket::condition::protocol_violation) return WebSocketCloseCode::ProtocolError;
    return WebSocketCloseCode::Abnormal;
  }

  std::string Describe(const char* stage, error_code ec) {
    std::string text = "WebSocket " + url_.hostHeader + ": " + stage + " failed: " + ec.message();
    if (std::string_view(stage) == "TLS handshake") {
      // The error code says little more than that verification failed; the certificate check's own
      // result adds the reason, such as an expired certificate or a host mismatch.
      const long verify = SSL_get_verify_result(ws_.next_layer().native_handle());
      if (verify != X509_V_OK) text += std::string(" (") + X509_verify_cert_error_string(verify) + ")";
    }
    return text;
  }

  void Fail(const char* stage, error_code ec) {
    if (ended_) return;
    // Abandoned on request: no error to report.
    if (closing_ && ec == net::error::operation_aborted) return End(WebSocketCloseCode::Abnormal, "");
    End(CodeFor(ec), Describe(stage, ec));
  }

  // The close event, then the connect operation and every close request
  // finish, in one batch.
  void End(WebSocketCloseCode code, std::string error) {
    // The read loop, a close handler and a failed step can all arrive here. The first one wins, so
    // a connection gives one Close event, with the code and error of the first cause.
    if (ended_) return;
    ended_ = true;
    std::vector<Event> batch;
    // The main thread handles the batch in this order: OnError, then the state change and OnClose,
    // then the operations. Code that waits on an operation therefore finds the client already
    // closed.
    if (!error.empty()) batch.emplace_back(Event::Kind::Error, 0, error);
    batch.emplace_back(Event::Kind::Close, 0, "", static_cast<int>(code));
    // The connect operation finishes here, at the end of the connection, and not when it opens.
    batch.emplace_back(Event::Kind::Finished, connectOperation_, std::move(error));
    for (uint64_t op : closeOperations_) batch.emplace_back(Event::Kind::Finished, op);
    closeOperations_.clear();
    inbox_->Push(std::move(batch), true);
    error_code ignored;
    // Makes a read or write still outstanding come back with an error, so its handler runs and
    // lets go of the connection.
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void Finish(uint64_t operation, std::string error) {
    if (operation) inbox_->Push({Event(Event::Kind::Finished, operation, std::move(error))}, false);
  }

  std::shared_ptr<Inbox> inbox_;
  WebSocketUrl url_;
  WebSocketOptions options_;
  uint64_t connectOperation_;
  ssl::context ctx_;
  tcp::resolver resolver_;
  // Built from ctx_ in the constructor, so it must stay declared after it.
  websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  // The front entry is the one being written; the others wait in the order they were sent.
  std::deque<std::pair<uint64_t, std::string>> writes_;
  std::vector<uint64_t> closeOperations_;
  // open_ marks a completed handshake and stays set afterwards, closing_ is set once a close has
  // begun, and ended_ is final. Start makes no use of them again, so a new connection needs a new
  // object.
  bool open_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

std::shared_ptr<WebSocketOperation> MakeOperation() { return std::make_shared<WebSocketOperation>(); }

}  // namespace

// On failure `error` receives the reason, if it is not null, and the result is empty.
std::optional<WebSocketUrl> WebSocketUrl::Parse(std::string_view url, std::string* error) {
  auto fail = [&](const char* why) -> std::optional<WebSocketUrl> {
    if (error) *error = why;
    return std::nullopt;
  };
  // Refused up front because host and target end up in the HTTP upgrade request, where a line
  // break would split it. The cast matters: with a signed char, bytes from 0x80 up would be
  // negative and be rejected as control characters.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
      return fail("the address holds white space or control characters");
  constexpr std::string_view kScheme = "wss://";
  if (url.size() < kScheme.size()) return fail("the address must start with wss://");
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(url[i]))) != kScheme[i])
      return fail("the address must start with wss://");
  std::string_view rest = url.substr(kScheme.size());
  // Without any delimiter find_first_of gives npos, and min turns that into the length of the
  // rest, so the authority is everything.
  const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view remainder = rest.substr(authorityEnd);
  if (remainder.find('#') != std::string_view::npos) return fail("the address must not have a fragment");
  if (authority.find('@') != std::string_view::npos) return fail("the address must not carry user info");

  WebSocketUrl out;
  std::string_view portText;
  bool ipv6 = false;
  // The brackets separate the colons of an IPv6 address from the one before the port. The host is
  // stored without them, as the resolver and the certificate check need it, and hostHeader puts
  // them back.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("the address has an unclosed [ in its host");
    out.host = std::string(authority.substr(1, close - 1));
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return fail("the host name is not valid");
    if (!after.empty()) portText = after.substr(1);
    error_code ec;
    net::ip::make_address_v6(out.host, ec);
    if (ec) return fail("the host name is not valid");
    ipv6 = true;
  } else {
    // Splits at the last colon. For "a:b:80" that leaves the host "a:b", which the character check
    // then refuses. Without a colon, substr takes the whole authority.
    const size_t colon = authority.rfind(':');
    out.host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    for (char c : out.host)
      if (!IsHostChar(c)) return fail("the host name is not valid");
  }
  if (out.host.empty()) return fail("the address has no host");
  // A colon with nothing after it is an error and does not fall back to 443. The IPv6 form needs
  // its own test below, because its authority contains colons anyway.
  if (authority.find(':') != std::string_view::npos && !ipv6 && portText.empty())
    return fail("the port must be a number from 1 to 65535");
  if (ipv6 && authority.back() == ':') return fail("the port must be a number from 1 to 65535");
  if (!portText.empty()) {
    // Five digits keep the sum below at 99999 or less, so it cannot overflow.
    if (portText.size() > 5) return fail("the port must be a number from 1 to 65535");
    int port = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return fail("the port must be a number from 1 to 65535");
      port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535) return fail("the port must be a number from 1 to 65535");
    // Written back from the number, which drops leading zeros: "00443" becomes "443" and is then
    // recognised as the default port in hostHeader.
    out.port = std::to_string(port);
  } else {
    out.port = "443";
  }
  // The request target must begin with a slash. For "h:8443?a=1" after the scheme, the target is
  // "/?a=1" and hostHeader is "h:8443"; with port 443 the header would be just "h".
  out.target =
      remainder.empty() ? "/" : (remainder.front() == '?' ? "/" + std::string(remainder) : std::string(remainder));
  out.hostHeader = (ipv6 ? "[" + out.host + "]" : out.host) + (out.port == "443" ? "" : ":" + out.port);
  return out;
}

struct WebSocket::Core : std::enable_shared_from_this<Core> {
  // The client's thread. Declared first: destroyed last, after the thread
  // is joined and the connection released.
  net::io_context ioc{1};
  // Keeps ioc.run() from returning while nothing is pending, so one thread serves successive
  // connections.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> work;
  std::thread thread;
  std::shared_ptr<Connection> connection;  // used on the client's thread only
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

  // The main thread's side.
  WebSocket* owner = nullptr;  // null once the client is gone
  std::optional<WebSocketUrl> url;
  std::string urlError;
  WebSocketOptions options;
  WebSocketState state = WebSocketState::Closed;
  // On its way for an unpaced frame: a connection or a close under way, an
  // operation not finished, and for a short while after a send the answer
  // a server usually gives.
  std::chrono::steady_clock::time_point answerDue{};
  uint64_t messagesAtSend = 0;
  engine::IoWait::Source ioSource{[this] { return OnItsWay(); }};
  bool OnItsWay() const {
    if (state == WebSocketState::Connecting || state == WebSocketState::Closing || !operations.empty()) return true;
    if (state != WebSocketState::Open || std::chrono::steady_clock::now() >= answerDue) return false;
    std::lock_guard lock(inbox->mutex);
    return inbox->messageArrivals == messagesAtSend;
  }
  // Ids start at 1 because 0 stands for an operation nobody waits for.
  uint64_t nextOperation = 1;
  std::unordered_map<uint64_t, std::shared_ptr<WebSocketOperation>> operations;
  // The pump's closure owns the token. When the Player drops that closure the token expires, and
  // EnsurePump knows to add a new pump.
  std::weak_ptr<char> pumpToken;
  uint64_t seenArrivals = 0;  // what the last pump saw arrive

  std::shared_ptr<WebSocketOperation> NewOperation(uint64_t* id) {
    auto op = MakeOperation();
    *id = nextOperation++;
    operations.emplace(*id, op);
    return op;
  }

  void EnsureThread() {
    if (thread.joinable()) return;
    work.emplace(ioc.get_executor());
    thread = std::thread([this] {
      // An exception thrown by a handler leaves run(), which may simply be entered again to go on
      // with the remaining work. A normal return means the context was stopped or has run out of
      // work, and the thread ends.
      for (;;) {
        try {
          ioc.run();
          return;
        } catch (const std::exception& e) {
          engine::Log::Error(std::string("WebSocket: the client's thread caught: ") + e.what());
        }
      }
    });
    pthread_setname_np(thread.native_handle(), "websocket");
  }

  // Puts the pump on the running Player unless it is there already.
  void EnsurePump() {
    if (!pumpToken.expired()) return;
    engine::Player* player = engine::Player::CurrentOrNull();
    if (!player) return;
    auto token = std::make_shared<char>(0);
    // The closure needs an id that is known only after AddPump has returned, so both share it
    // through a pointer.
    auto id = std::make_shared<engine::Player::PumpId>(0);
    // A weak reference keeps the pump from holding the client alive. On the first frame after the
    // Core is gone, the pump removes itself.
    std::weak_ptr<Core> weak = weak_from_this();
    *id = player->AddPump(engine::FramePhase::Transfers, [weak, token, id] {
      if (auto core = weak.lock()) core->Pump();
      else if (auto* p = engine::Player::CurrentOrNull()) p->RemovePump(*id);
    });
    pumpToken = token;
  }

  void Pump() {
    // A default-made deque allocates: an idle frame makes none.
    std::optional<std::deque<Event>> batch;
    {
      std::unique_lock lock(inbox->mutex);
      const int wait = g_pumpWaitMs.load();
      // Blocks the frame for up to the configured time while an operation is outstanding and
      // nothing has arrived since the last look. A connect operation counts as outstanding until
      // its connection ends.
      if (wait > 0 && !operations.empty() && inbox->arrivals == seenArrivals)
        inbox->arrived.wait_for(lock, std::chrono::milliseconds(wait), [&] { return inbox->arrivals != seenArrivals; });
      seenArrivals = inbox->arrivals;
      if (inbox->events.empty()) return;
      // The events are taken out under the lock and delivered after its release, since handlers
      // may call Close or SendText, which lock the same mutex.
      batch.emplace().swap(inbox->events);
    }
    auto keep = shared_from_this();  // a handler may destroy the client
    for (auto& e : *batch) Deliver(e);
  }

  template <class... A, class... V>
  void Raise(WebSocketEvent<A...> WebSocket::*event, const V&... args) {
    if (!owner) return;
    // A copy, so that a handler may add or remove handlers during the loop; changes apply from the
    // next event. The owner is tested again before each handler because the previous one may have
    // destroyed the client.
    auto handlers = (owner->*event).handlers_;
    for (auto& handler : handlers) {
      if (!owner) return;
      try {
        handler(args...);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("WebSocket: a handler failed: ") + e.what());
      }
    }
  }

  void Deliver(Event& e) {
    switch (e.kind) {
      case Event::Kind::Open:
        // If Close was called while this event was on its way, the state is Closing and must stay
        // so; OnOpen is still raised.
        if (state == WebSocketState::Connecting) state = WebSocketState::Open;
        Raise(&WebSocket::OnOpen);
        break;
      case Event::Kind::Error: Raise(&WebSocket::OnError, e.text); break;
      case Event::Kind::Close:
        // Set before the handlers run, so an OnClose handler can call Connect again straight away.
        state = WebSocketState::Closed;
        Raise(&WebSocket::OnClose, static_cast<WebSocketCloseCode>(e.code));
        break;
      case Event::Kind::Finished: {
        auto it = operations.find(e.operation);
        if (it == operations.end()) break;
        auto op = std::move(it->second);
        // Removed before Complete, so whatever completion sets off can change the map without
        // disturbing this iterator.
        operations.erase(it);
        op->Complete(std::move(e.text));
        break;
      }
    }
  }

  // Delivers events itself, because the pump cannot run while the main thread is blocked here.
  // Messages stay queued. Zero or negative seconds still handle events already waiting, since the
  // wait tests its condition before giving up. False means the time ran out, or the client was
  // destroyed, with the operation not done.
  bool WaitFor(const std::shared_ptr<WebSocketOperation>& op, double seconds) {
    auto keep = shared_from_this();  // a handler may destroy the client
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::max(0.0, seconds)));
    while (!op->isDone() && owner) {
      std::deque<Event> batch;
      {
        std::unique_lock lock(inbox->mutex);
        if (!inbox->arrived.wait_until(lock, deadline, [&] { return !inbox->events.empty(); })) break;
        seenArrivals = inbox->arrivals;
        batch.swap(inbox->events);
      }
      for (auto& e : batch) Deliver(e);
    }
    return op->isDone();
  }

  // Closes what is open, gives the server a moment to answer, then stops.
  void Shutdown() {
    if (!thread.joinable()) return;
    // Posted because the connection belongs to the client's thread. The bare `this` holds, as the
    // thread is joined before this function returns.
    net::post(ioc, [this] {
      if (connection) connection->RequestClose(0, WebSocketCloseCode::Away);
    });
    {
      std::unique_lock lock(inbox->mutex);
      // End clears the flag when it pushes the close event, which ends the wait early. Without a
      // live connection there is no wait at all.
      inbox->arrived.wait_for(lock, kShutdownGrace, [&] { return !inbox->connectionLive; });
    }
    work.reset();
    // Releasing the work guard is not enough: a silent peer would leave steps pending that keep
    // run() busy. The connection is touched from this thread only after the join.
    ioc.stop();
    thread.join();
    connection.reset();
  }
};

WebSocket::WebSocket(std::string url, WebSocketOptions options)
    : core_(std::make_shared<Core>()), url_(std::move(url)) {
  core_->owner = this;
  core_->options = options;
  // A bad address does not fail here; its reason is kept until Connect reports it.
  core_->url = WebSocketUrl::Parse(url_, &core_->urlError);
}

WebSocket::~WebSocket() {
  // Cleared first, so no handler is raised on a client being destroyed. The shutdown that follows
  // may block for about the grace period.
  core_->owner = nullptr;
  core_->Shutdown();
}

WebSocketState WebSocket::State() const { return core_->state; }

// The returned operation completes when the connection ends, with the error if there was one. To
// learn that the connection has opened, use OnOpen or State.
std::shared_ptr<WebSocketOperation> WebSocket::Connect() {
  Core& c = *core_;
  if (c.state != WebSocketState::Closed) {
    auto op = MakeOperation();
    op->Complete("the client is connected already");
    return op;
  }
  // Without a Player there would be no pump, and the events would have nobody to deliver them.
  if (!engine::Player::CurrentOrNull()) throw std::logic_error("WebSocket::Connect needs a running Player");
  c.EnsurePump();
  uint64_t id = 0;
  auto op = c.NewOperation(&id);
  c.state = WebSocketState::Connecting;
  if (!c.url) {
    const std::string error = "WebSocket: " + c.urlError;
    // A bad address follows the same path as a network failure: the events are queued, so handlers
    // run from the pump or WaitFor and not inside Connect.
    c.inbox->Push({Event(Event::Kind::Error, 0, error),
                   Event(Event::Kind::Close, 0, "", static_cast<int>(WebSocketCloseCode::Abnormal)),
                   Event(Event::Kind::Finished, id, error)},
                  false);
    return op;
  }
  c.EnsureThread();
  {
    std::lock_guard lock(c.inbox->mutex);
    // Set before the work is posted, so a client destroyed right after Connect still waits for
    // this connection to end.
    c.inbox->connectionLive = true;
  }
  // Address, options and CA file are copied on the main thread. The bare Core pointer stays valid
  // because Shutdown joins the thread before the Core is released.
  net::post(c.ioc, [core = core_.get(), url = *c.url, options = c.options, ca = engine::WebRequest::extraCaFile(), id] {
    core->connection = std::make_shared<Connection>(core->ioc, core->inbox, url, options, ca, id);
    core->connection->Start();
  });
  return op;
}

std::shared_ptr<WebSocketOperation> WebSocket::SendText(std::string text) {
  Core& c = *core_;
  // This is the main thread's view, which may lag behind. If the connection has already ended on
  // the other thread, Connection::Send finishes the operation with the same error.
  if (c.state != WebSocketState::Open) {
    auto op = MakeOperation();
    op->Complete("the connection is not open");
    return op;
  }
  c.EnsurePump();
  uint64_t id = 0;
  auto op = c.NewOperation(&id);
  c.answerDue = std::chrono::steady_clock::now() + kAnswerWait;
  {
    std::lock_guard lock(c.inbox->mutex);
    c.messagesAtSend = c.inbox->messageArrivals;
  }
  net::post(c.ioc, [core = core_.get(), id, text = std::move(text)]() mutable {
    if (core->connection) core->connection->Send(id, std::move(text));
  });
  return op;
}

std::shared_ptr<WebSocketOperation> WebSocket::Close(WebSocketCloseCode code) {
  Core& c = *core_;
  if (c.state == WebSocketState::Closed) {
    auto op = MakeOperation();
    op->Complete("");
    return op;
  }
  c.EnsurePump();
  uint64_t id = 0;
  auto op = c.NewOperation(&id);
  // Takes effect at once: SendText refuses from now on, and Connect does too until the close event
  // has been delivered. Another Close meanwhile gets its own operation.
  c.state = WebSocketState::Closing;
  if (!c.url) {
    // A bad URL: its close event is queued already, this finishes after it.
    c.inbox->Push({Event(Event::Kind::Finished, id)}, false);
    return op;
  }
  // Posted work runs in order on the single thread, so the connection that Connect posted exists
  // by the time this runs.
  net::post(c.ioc, [core = core_.get(), id, code] {
    if (core->connection) core->connection->RequestClose(id, code);
  });
  return op;
}

void WebSocket::DispatchMessageQueue() {
  auto core = core_;  // a handler may destroy the client
  core->EnsurePump();
  std::optional<std::deque<std::vector<uint8_t>>> batch;  // none made on a quiet frame
  {
    std::lock_guard lock(core->inbox->mutex);
    if (core->inbox->messages.empty()) return;
    batch.emplace().swap(core->inbox->messages);
  }
  // The queue has been emptied by now, so messages that arrive while no handler is registered are
  // dropped at the next dispatch.
  if (OnMessage.handlers_.empty()) return;
  auto handlers = OnMessage.handlers_;
  for (auto& bytes : *batch)
    for (auto& handler : handlers) {
      // Tested before each handler call: once a handler destroys the client, the rest of the batch
      // is discarded.
      if (!core->owner) return;
      try {
        handler(bytes);
      } catch (const std::exception& e) {
        engine::Log::Error(std::string("WebSocket: a handler failed: ") + e.what());
      }
    }
}

bool WebSocket::WaitFor(const std::shared_ptr<WebSocketOperation>& operation, double seconds) {
  if (!operation) return false;
  auto core = core_;  // `this` may go with a handler
  return core->WaitFor(operation, seconds);
}

size_t WebSocket::queuedMessageCount() const {
  std::lock_guard lock(core_->inbox->mutex);
  return core_->inbox->messages.size();
}

// Negative values count as 0, which turns the waiting off.
void WebSocket::SetPumpWaitMilliseconds(int milliseconds) { g_pumpWaitMs = std::max(0, milliseconds); }

}  // namespace sdk
