#pragma once
// Writes down what a WebSocket client reports, in order, and whether any of
// it ran off the main thread.
#include <string>
#include <thread>
#include <vector>

#include "sdk/websocket/web_socket.h"

namespace wstest {

struct Recorder {
  explicit Recorder(sdk::WebSocket& ws) {
    const auto main = std::this_thread::get_id();
    ws.OnOpen += [this, main] { Add("open", main); };
    ws.OnError += [this, main](const std::string& text) { Add("error: " + text, main); };
    ws.OnClose +=
        [this, main](sdk::WebSocketCloseCode code) { Add("close " + std::to_string(static_cast<int>(code)), main); };
    ws.OnMessage += [this, main](const std::vector<uint8_t>& bytes) {
      Add("message " + std::string(bytes.begin(), bytes.end()), main);
    };
  }
  void Add(std::string event, std::thread::id main) {
    if (std::this_thread::get_id() != main) offMainThread = true;
    events.push_back(std::move(event));
  }
  bool Saw(const std::string& prefix) const {
    for (auto& e : events)
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> events;
  bool offMainThread = false;
};

}  // namespace wstest
