// A WebSocket peer that fails the client in every way the channel service
// could: it never completes a handshake, refuses the upgrade, sends a frame
// far past the limit, sends bytes that are no frame, closes without a close
// frame, or shows a certificate that must be refused. Each connection ends
// in one error event with the cause, then one close event, on the main
// thread; nothing is delivered as a message.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_test_support.h"
#include "sdk/websocket/web_socket.h"
#include "support/fault_server.h"
#include "support/test_player.h"
#include "support/tls_fault_certificates.h"
#include "web_socket_recorder.h"

using sdk::WebSocket;
using testsupport::FaultAnswer;
using testsupport::FaultServer;

namespace {

struct PeerFault {
  const char* name;
  std::function<std::unique_ptr<FaultServer>()> make;
  bool opens;         // the upgrade completes first
  std::string error;  // the error text after "WebSocket 127.0.0.1:PORT: "
  int closeCode;
};

testsupport::FaultTls Tls(const devtools::DevCertificates& certs = testsupport::TlsFaults().good) {
  return {certs.serverCertPath, certs.serverKeyPath};
}

std::unique_ptr<FaultServer> Upgraded(std::string after, bool hold) {
  return FaultServer::WebSocketPeer(std::move(after), hold, Tls());
}

class WebSocketPeerFaultTest : public testsupport::PlayerTest, public ::testing::WithParamInterface<PeerFault> {
 protected:
  WebSocketPeerFaultTest() {
    WebSocket::SetPumpWaitMilliseconds(5);
    engine::WebRequest::SetExtraCaFile(testsupport::TlsFaults().trustedCas);
  }
  ~WebSocketPeerFaultTest() override {
    WebSocket::SetPumpWaitMilliseconds(0);
    engine::WebRequest::SetExtraCaFile("");
  }
};

TEST_P(WebSocketPeerFaultTest, EndsInOneErrorAndOneClose) {
  auto peer = GetParam().make();
  WebSocket ws(peer->Url("/acc", "wss"), {.maxMessageBytes = size_t{1} << 20, .handshakeTimeoutSeconds = 0.3});
  wstest::Recorder rec(ws);
  auto connect = ws.Connect();
  ASSERT_TRUE(StepUntilReal([&] { return connect->isDone(); }, 3000, 0.001f)) << testing::PrintToString(rec.events);
  ws.DispatchMessageQueue();
  const std::string prefix = "error: WebSocket 127.0.0.1:" + std::to_string(peer->port()) + ": ";
  std::vector<std::string> expected = {prefix + GetParam().error, "close " + std::to_string(GetParam().closeCode)};
  if (GetParam().opens) expected.insert(expected.begin(), "open");
  EXPECT_EQ(rec.events, expected);
  EXPECT_FALSE(rec.offMainThread);
  EXPECT_EQ(ws.State(), sdk::WebSocketState::Closed);
  EXPECT_FALSE(connect->succeeded());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WebSocketPeerFaultTest,
    ::testing::Values(
        PeerFault{"AcceptsAndNeverAnswers", [] { return FaultServer::Silent(); }, false,
                  "TLS handshake failed: The socket was closed due to a timeout", 1006},
        PeerFault{"NeverAnswersTheUpgrade",
                  [] {
                    return std::make_unique<FaultServer>(FaultServer::Always(FaultAnswer{{}, true}), Tls());
                  },
                  false, "WebSocket handshake failed: The socket was closed due to a timeout", 1006},
        PeerFault{"RefusesTheUpgrade",
                  [] {
                    return std::make_unique<FaultServer>(
                        FaultServer::Always(FaultAnswer{{{0, FaultServer::Head(404, 0)}}}), Tls());
                  },
                  false, "WebSocket handshake failed: The WebSocket handshake was declined by the remote peer", 1006},
        PeerFault{"SendsATenMegabyteFrame",
                  [] { return Upgraded(FaultServer::TextFrameHeader(10 << 20) + std::string(10 << 20, 'x'), true); },
                  true, "read failed: a message is larger than 1048576 bytes", 1009},
        PeerFault{"SendsGarbage", [] { return Upgraded("\xff\xfe garbage that is no frame", true); }, true,
                  "read failed: stream truncated", 1006},
        PeerFault{"ClosesWithoutACloseFrame", [] { return Upgraded("", false); }, true, "read failed: End of file",
                  1006},
        PeerFault{"ExpiredCertificate",
                  [] {
                    return std::make_unique<FaultServer>(FaultServer::Always({}),
                                                         Tls(testsupport::TlsFaults().expired));
                  },
                  false, "TLS handshake failed: certificate verify failed (certificate has expired)", 1006}),
    [](const ::testing::TestParamInfo<PeerFault>& info) { return std::string(info.param.name); });

}  // namespace
