#pragma once
// A channel server for the development server, the tests and the channel
// benchmark: WebSocket over TLS on 127.0.0.1, any free port, with a
// certificate the caller provides (the development certificates). One thread
// of its own serves every connection; the owner pushes frames, closes or
// drops connections, and reads what the clients sent. Stops and joins when
// destroyed. Beast stays inside channel_server.cpp (it is heavy to compile).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace devtools {

class ChannelServer {
 public:
  struct Handshake {
    std::string target;     // the request target, e.g. "/acc"
    std::string host;       // the Host header
    std::string userAgent;  // the User-Agent header
  };

  // `keepFrames` false: Received() stays empty (an owner that records the
  // frames itself, through the frame handler, over a long run).
  ChannelServer(const std::string& certPath, const std::string& keyPath, bool keepFrames = true);
  ~ChannelServer();
  ChannelServer(const ChannelServer&) = delete;
  ChannelServer& operator=(const ChannelServer&) = delete;

  void Stop();

  int port() const { return port_; }
  std::string Url(std::string_view path = "/acc", std::string_view host = "127.0.0.1") const {
    return "wss://" + std::string(host) + ":" + std::to_string(port_) + std::string(path);
  }

  // Every text frame the clients sent, in arrival order.
  std::vector<std::string> Received() const {
    std::lock_guard lock(records_.mutex);
    return records_.received;
  }
  size_t ReceivedCount() const {
    std::lock_guard lock(records_.mutex);
    return records_.received.size();
  }
  std::vector<Handshake> Handshakes() const {
    std::lock_guard lock(records_.mutex);
    return records_.handshakes;
  }
  size_t HandshakeCount() const {
    std::lock_guard lock(records_.mutex);
    return records_.handshakes.size();
  }
  int OpenConnections() const {
    std::lock_guard lock(records_.mutex);
    return records_.open;
  }
  // The codes of the close frames clients sent (answers to the server's
  // own included), in arrival order.
  std::vector<int> ClientCloseCodes() const {
    std::lock_guard lock(records_.mutex);
    return records_.clientCloseCodes;
  }
  // TCP connections accepted (a stalled one included).
  int Accepted() const {
    std::lock_guard lock(records_.mutex);
    return records_.accepted;
  }

  // Waits until `done` holds, which it checks whenever the server records
  // something; false when `limit` passes first.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(records_.waitMutex);
    while (!done())
      if (records_.changed.wait_until(lock, deadline) == std::cv_status::timeout) return done();
    return true;
  }

  // Sends frames to every connection (one still in its handshake gets them
  // once it is open), in order.
  void Push(std::string text) { PushMany({std::move(text)}); }
  void PushBinary(std::string bytes);
  void PushMany(std::vector<std::string> frames);
  // The closing handshake from the server's side.
  void CloseAll(int code);
  // Ends every connection without a close frame.
  void DropAll();
  // While set, new connections are accepted and then never answered.
  void SetStall(bool stall);

  // Called on the server's thread for every frame a client sends, after it
  // is recorded, with the connection's id (for PushTo) and its request
  // target. It must not block: every connection waits while it runs.
  using FrameHandler = std::function<void(uint64_t connection, const std::string& target, const std::string& text)>;
  void SetFrameHandler(FrameHandler handler);
  // Sends a text frame to one connection; nothing when it has ended.
  void PushTo(uint64_t connection, std::string text);

  // What the server's thread writes down; read through the getters above.
  struct Records {
    mutable std::mutex mutex;
    std::vector<std::string> received;
    std::vector<Handshake> handshakes;
    std::vector<int> clientCloseCodes;
    int open = 0;
    int accepted = 0;
    bool keepFrames = true;

    std::mutex waitMutex;
    std::condition_variable changed;
    void Changed() {
      std::lock_guard lock(waitMutex);  // no waiter misses it between its check and its wait
      changed.notify_all();
    }
  };

 private:
  struct Impl;
  Records records_;
  int port_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devtools
