#pragma once
// The development server's channel: a ChannelServer (WebSocket over TLS) on
// a port of its own on 127.0.0.1, with the server's certificate, so the CA
// the shell trusts covers it. Every client frame is recorded like a request
// (method "WS", the connection's path, the frame in `body`); a login frame
// ({"cmd":"login",...}) gets the greeting pushed back on its connection.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tools/common/channel_server.h"
#include "tools/common/dev_certificates.h"
#include "tools/devserver/dev_server.h"

namespace devtools {

class ChannelEndpoint {
 public:
  // Called on the channel's thread for each frame.
  using Recorder = std::function<void(RecordedRequest)>;

  // `greeting` "" for none. Null and a one-line error when it cannot listen.
  static std::unique_ptr<ChannelEndpoint> Start(const DevCertificates& certs, std::string greeting, Recorder record,
                                                std::string* error);
  ~ChannelEndpoint();  // stops
  ChannelEndpoint(const ChannelEndpoint&) = delete;
  ChannelEndpoint& operator=(const ChannelEndpoint&) = delete;

  int port() const { return server_->port(); }
  std::string url() const { return server_->Url("/acc"); }  // wss://127.0.0.1:PORT/acc

  // Sends a text frame to every open connection; how many there were.
  int PushToAll(std::string text);
  // Ends the connections and joins the channel's thread. Idempotent.
  void Stop() { server_->Stop(); }

  static bool IsLoginFrame(std::string_view text);

 private:
  ChannelEndpoint(std::string greeting, Recorder record);
  void OnFrame(uint64_t connection, const std::string& target, const std::string& text);

  const std::string greeting_;
  const Recorder record_;
  std::unique_ptr<ChannelServer> server_;  // last: stops before the rest goes
};

}  // namespace devtools
