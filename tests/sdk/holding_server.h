#pragma once
// A plain HTTP server on 127.0.0.1 (any free port) that can hold a request
// without answering and sees the moment the client closes a held
// connection: what a long poll looks like from the server's side. Each
// answer closes its connection. Stops by itself when destroyed.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace holdtest {

class HoldingServer {
 public:
  // The request target ("/path?query") -> the whole HTTP answer, or nullopt
  // to hold the request until the client gives it up.
  using Responder = std::function<std::optional<std::string>(const std::string& target)>;

  explicit HoldingServer(Responder responder) : responder_(std::move(responder)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listen_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::pipe2(wake_, O_CLOEXEC);
    thread_ = std::thread([this] { Loop(); });
  }
  ~HoldingServer() {
    const char c = 0;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
    for (auto& conn : conns_) ::close(conn.fd);
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
  }
  HoldingServer(const HoldingServer&) = delete;
  HoldingServer& operator=(const HoldingServer&) = delete;

  int port() const { return port_; }
  std::string origin() const { return "127.0.0.1:" + std::to_string(port_); }

  // Requests held and still open at the server.
  size_t held() const {
    std::lock_guard lock(mutex_);
    return heldOpen_;
  }
  // Held requests whose connection the client closed.
  size_t givenUp() const {
    std::lock_guard lock(mutex_);
    return givenUp_;
  }
  std::vector<std::string> targets() const {
    std::lock_guard lock(mutex_);
    return targets_;
  }
  // Waits (bounded) for the server's thread to see what `done` asks for.
  bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::unique_lock lock(mutex_);
    for (;;) {
      const uint64_t seen = changes_;
      lock.unlock();
      if (done()) return true;
      lock.lock();
      if (!changed_.wait_until(lock, deadline, [&] { return changes_ != seen; })) return false;
    }
  }

 private:
  struct Conn {
    int fd;
    std::string in;
    bool holding = false;
  };

  void Loop() {
    for (;;) {
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      for (auto& c : conns_) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      std::vector<Conn> keep;
      if (fds[1].revents & POLLIN) {
        // Polled from the next round on.
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) keep.push_back(Conn{fd, {}, false});
      }
      for (size_t i = 0; i < conns_.size(); ++i) {
        Conn& c = conns_[i];
        if (!fds[i + 2].revents) {
          keep.push_back(std::move(c));
          continue;
        }
        char buffer[4096];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
          Closed(c);
          continue;
        }
        if (c.holding) {  // nothing more is expected on a held request
          keep.push_back(std::move(c));
          continue;
        }
        c.in.append(buffer, static_cast<size_t>(n));
        const size_t end = c.in.find("\r\n\r\n");
        if (end == std::string::npos) {
          keep.push_back(std::move(c));
          continue;
        }
        const size_t sp1 = c.in.find(' ');
        const size_t sp2 = c.in.find(' ', sp1 + 1);
        const std::string target = c.in.substr(sp1 + 1, sp2 - sp1 - 1);
        std::optional<std::string> answer = responder_(target);
        {
          std::lock_guard lock(mutex_);
          targets_.push_back(target);
          if (!answer) ++heldOpen_;
          ++changes_;
        }
        changed_.notify_all();
        if (answer) {
          (void)!::send(c.fd, answer->data(), answer->size(), MSG_NOSIGNAL);
          ::close(c.fd);
          continue;
        }
        c.holding = true;
        keep.push_back(std::move(c));
      }
      conns_ = std::move(keep);
    }
  }

  void Closed(Conn& c) {
    ::close(c.fd);
    if (!c.holding) return;
    {
      std::lock_guard lock(mutex_);
      --heldOpen_;
      ++givenUp_;
      ++changes_;
    }
    changed_.notify_all();
  }

  Responder responder_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
  std::vector<Conn> conns_;  // the server's thread only
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  size_t heldOpen_ = 0;
  size_t givenUp_ = 0;
  uint64_t changes_ = 0;
  std::vector<std::string> targets_;
};

// A whole HTTP answer with a JSON body.
inline std::string JsonAnswer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace holdtest
