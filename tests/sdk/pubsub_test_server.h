#pragma once
// A pub/sub service for the tests: https on 127.0.0.1 with the development
// certificates, speaking enough of the REST protocol for one client.
//
//   subscribe with tt=0   answers at once with the current time token (region 12)
//   subscribe with tt=X   answers the messages published after X on its
//                         channels, or holds until one is published (at most
//                         about a second, then answers none, as the service
//                         does after its hold time)
//   leave                 {"status":200,"message":"OK",...}
//
// A test can script the next answers of either kind, and reads every call
// made. Publish() is the test's side of the channel.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/net_test_support.h"

namespace pubsubtest {

struct Call {
  std::string subscribeKey;
  std::vector<std::string> channels;
  std::string tt, tr, uuid, heartbeat, pnsdk;
  bool hasTr = false;
};

struct Reply {
  int status = 200;
  std::string body;
};

class PubSubServer {
 public:
  static constexpr int kRegion = 12;

  PubSubServer() {
    auto server = nettest::NewTlsServer();
    server->Get(R"(/v2/subscribe/([^/]+)/([^/]+)/0)",
                [this](const httplib::Request& req, httplib::Response& res) { OnSubscribe(req, res); });
    server->Get(R"(/v2/presence/sub-key/([^/]+)/channel/([^/]+)/leave)",
                [this](const httplib::Request& req, httplib::Response& res) { OnLeave(req, res); });
    server_ = std::make_unique<nettest::TestServer>(std::move(server), "https");
  }
  ~PubSubServer() { Close(); }

  // Wakes held subscribe calls, then stops the server.
  void Close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    cv_.notify_all();
    server_->Stop();
  }

  std::string origin() const { return "127.0.0.1:" + std::to_string(server_->port()); }

  // Publishes `payloadJson` (JSON text) on `channel`; returns its time token.
  std::string Publish(const std::string& channel, const std::string& payloadJson,
                      const std::string& publisher = "publisher-1") {
    std::string tt;
    {
      std::lock_guard lock(mutex_);
      tt = std::to_string(++timetoken_);
      messages_.push_back({tt, channel, payloadJson, publisher});
    }
    cv_.notify_all();
    return tt;
  }

  // The next subscribe (or leave) calls answer these, in order, instead.
  void ScriptSubscribe(Reply reply) {
    std::lock_guard lock(mutex_);
    subscribeScript_.push_back(std::move(reply));
  }
  void ScriptLeave(Reply reply) {
    std::lock_guard lock(mutex_);
    leaveScript_.push_back(std::move(reply));
  }

  std::vector<Call> subscribeCalls() const {
    std::lock_guard lock(mutex_);
    return subscribeCalls_;
  }
  std::vector<Call> leaveCalls() const {
    std::lock_guard lock(mutex_);
    return leaveCalls_;
  }
  // Subscribe calls that sent tt=0: one per (re)start of the loop.
  size_t handshakeCount() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& c : subscribeCalls_) n += c.tt == "0";
    return n;
  }
  std::string currentTimetoken() const {
    std::lock_guard lock(mutex_);
    return std::to_string(timetoken_);
  }

 private:
  struct Message {
    std::string tt, channel, payload, publisher;
  };

  static std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
      const size_t comma = list.find(',', start);
      out.push_back(list.substr(start, comma - start));
      if (comma == std::string::npos) return out;
      start = comma + 1;
    }
  }

  static Call Record(const httplib::Request& req) {
    Call call;
    call.subscribeKey = req.matches[1];
    call.channels = Split(req.matches[2]);
    call.tt = req.get_param_value("tt");
    call.hasTr = req.has_param("tr");
    call.tr = req.get_param_value("tr");
    call.uuid = req.get_param_value("uuid");
    call.heartbeat = req.get_param_value("heartbeat");
    call.pnsdk = req.get_param_value("pnsdk");
    return call;
  }

  // Messages after `tt` on `channels`, as the "m" list.
  std::string PendingLocked(const std::string& tt, const std::vector<std::string>& channels, size_t* count) const {
    std::string list;
    *count = 0;
    const uint64_t after = std::stoull(tt);
    for (const auto& m : messages_) {
      if (std::stoull(m.tt) <= after) continue;
      bool wanted = false;
      for (const auto& c : channels) wanted = wanted || c == m.channel;
      if (!wanted) continue;
      if (!list.empty()) list += ",";
      list += R"({"a":"1","f":0,"i":")" + m.publisher + R"(","p":{"t":")" + m.tt +
              R"(","r":12},"k":"sub-c-test","c":")" + m.channel + R"(","d":)" + m.payload + "}";
      ++*count;
    }
    return list;
  }

  void OnSubscribe(const httplib::Request& req, httplib::Response& res) {
    Call call = Record(req);
    std::unique_lock lock(mutex_);
    subscribeCalls_.push_back(call);
    if (!subscribeScript_.empty()) {
      Reply reply = std::move(subscribeScript_.front());
      subscribeScript_.pop_front();
      res.status = reply.status;
      res.set_content(reply.body, "application/json");
      return;
    }
    std::string messages;
    size_t count = 0;
    if (call.tt != "0" && !call.tt.empty()) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      cv_.wait_until(lock, deadline, [&] {
        messages = PendingLocked(call.tt, call.channels, &count);
        return closed_ || count > 0;
      });
    }
    res.set_content(R"({"t":{"t":")" + std::to_string(timetoken_) + R"(","r":12},"m":[)" + messages + "]}",
                    "application/json");
  }

  void OnLeave(const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    leaveCalls_.push_back(Record(req));
    if (!leaveScript_.empty()) {
      Reply reply = std::move(leaveScript_.front());
      leaveScript_.pop_front();
      res.status = reply.status;
      res.set_content(reply.body, "application/json");
      return;
    }
    res.set_content(R"({"status":200,"message":"OK","action":"leave","service":"Presence"})", "application/json");
  }

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool closed_ = false;
  uint64_t timetoken_ = 17672256000000000;
  std::vector<Message> messages_;
  std::deque<Reply> subscribeScript_, leaveScript_;
  std::vector<Call> subscribeCalls_, leaveCalls_;
  std::unique_ptr<nettest::TestServer> server_;
};

}  // namespace pubsubtest
