#pragma once
// A server on 127.0.0.1 (any free port) that misbehaves on purpose, the way
// a well-behaved test server cannot: each connection gets the answer its
// plan makes from the request head (after the TLS handshake when a
// certificate is given), sent in steps with pauses, then the connection is
// closed or held open until the client goes. A silent server accepts and
// never says a word, not even its side of the TLS handshake. Pauses and held
// connections end when the server is destroyed, so nothing outlives a test.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct FaultStep {
  double pauseSeconds = 0;  // real seconds before the bytes
  std::string bytes;
};

struct FaultAnswer {
  std::vector<FaultStep> steps;
  bool hold = false;  // after the steps, keep the connection until the client closes it
};

struct FaultTls {
  std::string certPath, keyPath;  // PEM
};

class FaultServer {
 public:
  using Plan = std::function<FaultAnswer(const std::string& requestHead)>;

  // Plain TCP without `tls`.
  FaultServer(Plan plan, std::optional<FaultTls> tls);
  // Accepts and never reads nor writes.
  static std::unique_ptr<FaultServer> Silent();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path, const std::string& scheme = "https") const;
  size_t connections() const { return connections_.load(); }

  // An HTTP/1.1 answer head ending in the blank line; "Connection: close"
  // always, "Content-Length" when given.
  static std::string Head(int status, std::optional<size_t> contentLength, const std::string& extraHeaders = "");
  // The answer that completes a WebSocket upgrade asked for in `requestHead`.
  static std::string WebSocketUpgrade(const std::string& requestHead);
  // A WebSocket peer that completes the upgrade, then sends `after` and
  // closes (or, `hold`, keeps the connection).
  static std::unique_ptr<FaultServer> WebSocketPeer(std::string after, bool hold, FaultTls tls);
  // The header of a server's text frame (unmasked) announcing `length` bytes.
  static std::string TextFrameHeader(uint64_t length);
  // A plan that answers every request with `answer`.
  static Plan Always(FaultAnswer answer);

 private:
  FaultServer() = default;
  void Serve();
  void Connection(int fd);
  bool Pause(double seconds);  // false when stopping

  Plan plan_;
  bool silent_ = false;
  void* ssl_ = nullptr;  // SSL_CTX
  int listen_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  int port_ = 0;
  std::atomic<size_t> connections_{0};
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<int> live_;  // connection sockets, shut down at the end
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testsupport
