#pragma once
// Pieces shared by the web request tests: an in-process HTTP(S) server on
// 127.0.0.1, a gate a handler can wait on until the test opens it, and a
// fixture that pumps the player until a request is done.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/net/web_request.h"
#include "support/test_player.h"
#include "tools/common/dev_certificates.h"

namespace nettest {

// Runs a server on 127.0.0.1 (any free port) in its own thread; stops it and
// joins when destroyed.
class TestServer {
 public:
  // Without `keepAlive`, one request per connection: a kept-alive connection
  // holds a worker, and so stop(), until the client closes it.
  explicit TestServer(std::unique_ptr<httplib::Server> server, std::string scheme = "http", bool keepAlive = false)
      : server_(std::move(server)), scheme_(std::move(scheme)) {
    if (!keepAlive) server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  ~TestServer() { Stop(); }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  void Stop() {
    if (!thread_.joinable()) return;
    engine::WebRequest::CloseIdleConnections();
    // stop() only reaches a server whose accept loop has started.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    server_->stop();
    thread_.join();
  }

  httplib::Server& server() { return *server_; }
  int port() const { return port_; }
  std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
    return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
  }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = -1;
  std::thread thread_;
};

// A handler waits in Pass() until the test calls Open(); Open() is also
// called on destruction so no handler outlives the test.
class Gate {
 public:
  ~Gate() { Open(); }
  void Pass() {
    entered_ = true;
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    cv_.notify_all();
  }
  bool entered() const { return entered_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
  std::atomic<bool> entered_{false};
};

// A Player on the manual clock whose pumps may wait a few ms for the network.
class WebTest : public testsupport::PlayerTest {
 protected:
  WebTest() {
    engine::WebRequest::SetPumpWaitMilliseconds(5);
    engine::WebRequest::SetExtraCaFile("");
  }
  ~WebTest() override {
    engine::WebRequest::SetExtraCaFile("");
    engine::WebRequest::SetPumpWaitMilliseconds(0);
  }

  // Pumps until the request is done (bounded); true when it is.
  bool Finish(const std::shared_ptr<engine::WebRequest>& request, int maxFrames = 2000) {
    return StepUntil([&] { return request->isDone(); }, maxFrames);
  }
  // Sends and pumps until done.
  std::shared_ptr<engine::WebRequest> Run(std::shared_ptr<engine::WebRequest> request) {
    request->Send();
    EXPECT_TRUE(Finish(request)) << request->url;
    return request;
  }
};

// The development CA and server certificate, made once per test program.
inline const devtools::DevCertificates& Certificates() {
  static testsupport::TempDir dir;  // removed at exit
  static const devtools::DevCertificates certs = [] {
    std::string error;
    auto made = devtools::MakeDevCertificates(dir.str(), &error);
    if (!made) ADD_FAILURE() << error;
    return made.value_or(devtools::DevCertificates{});
  }();
  return certs;
}

inline std::unique_ptr<httplib::Server> NewTlsServer() {
  const auto& certs = Certificates();
  return std::make_unique<httplib::SSLServer>(certs.serverCertPath.c_str(), certs.serverKeyPath.c_str());
}

}  // namespace nettest
