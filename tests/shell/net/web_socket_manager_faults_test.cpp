// The channel against a peer that fails it: each failed connection logs
// the client's error and "Connection close!", no message reaches the
// script, the manager says when it connects again and does, and the
// heartbeat schedule stays the one of the subscription.
#include <gtest/gtest.h>

#include <functional>

#include "support/fault_server.h"
#include "support/tls_fault_certificates.h"
#include "web_socket_fixture.h"

using testsupport::FaultAnswer;
using testsupport::FaultServer;

namespace {

// Each row pairs a misbehaving peer with the error text and close code it must lead to, and one
// test body runs the same subscription against every row. The peer comes from a factory because
// the rows are built when the tests are registered, while a server should live only as long as its
// own test. The address has to be set before the manager is added, since the manager connects to
// the configured one. Every row fails twice, which shows both the first retry and the growing
// wait.
struct ChannelFault {
  const char* name;
  std::function<std::unique_ptr<FaultServer>()> make;
  std::string error;  // logged after "WebSocket 127.0.0.1:PORT: "
  int closeCode;
};

testsupport::FaultTls Tls() { return {nettest::Certificates().serverCertPath, nettest::Certificates().serverKeyPath}; }

// Builds a peer that completes the upgrade and then sends the given bytes raw, so they need not
// form a valid frame. With hold false it drops the connection afterwards.
std::unique_ptr<FaultServer> Upgraded(std::string after, bool hold) {
  return FaultServer::WebSocketPeer(std::move(after), hold, Tls());
}

class ChannelFaultTest : public wstest::WebSocketManagerTest, public ::testing::WithParamInterface<ChannelFault> {
 protected:
  // The limit is shared by all managers. Two of the rows run into it on both attempts, so the
  // usual 30 seconds would make them very slow.
  ChannelFaultTest() { shell::WebSocketManager::handshakeTimeoutSeconds = 0.3; }
  // Puts the usual limit back for the tests that run later in the same process.
  ~ChannelFaultTest() override { shell::WebSocketManager::handshakeTimeoutSeconds = 30; }
};

TEST_P(ChannelFaultTest, LogsTheCauseAndConnectsAgain) {
  auto peer = GetParam().make();
  Reconfigure({"channel.address=" + peer->Url("/acc", "wss")});
  AddManager();
  Run(R"(
    got = 0
    local m = Managers.GetWebSocketManager()
    m.subscribeCallback = function(text) got = got + 1 end
    m:loginReceived({player_id = 'p42'})
    m:subscribeChannel('room-7')
  )");
  ASSERT_TRUE(PumpUntilLogged("Connection close!")) << luatest::Joined(log);
  const std::string error = "WebSocket 127.0.0.1:" + std::to_string(peer->port()) + ": " + GetParam().error;
  EXPECT_TRUE(log.Contains(error)) << luatest::Joined(log);
  EXPECT_TRUE(log.Contains("Channel connection lost (code " + std::to_string(GetParam().closeCode) +
                           "); connecting again in 1 s"))
      << luatest::Joined(log);
  EXPECT_FALSE(log.ContainsSubstring("Received OnMessage!"));
  // The channel outlives the lost connection, which is what the next attempt subscribes to.
  EXPECT_EQ(manager->curChannel, "room-7");

  Wait(1);
  ASSERT_TRUE(PumpUntilLogged("Connection close!", 2)) << luatest::Joined(log);
  // Exactly one new attempt was made after the one-second wait, not several.
  EXPECT_EQ(peer->connections(), 2u);
  // The wait doubles even in the three rows where the upgrade succeeded: a connection that breaks
  // at once does not start the count again.
  EXPECT_TRUE(log.Contains("Channel connection lost (code " + std::to_string(GetParam().closeCode) +
                           "); connecting again in 2 s"));
  Run("assert(got == 0)");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ChannelFaultTest,
    ::testing::Values(
        ChannelFault{"AcceptsAndNeverAnswers", [] { return FaultServer::Silent(); },
                     "TLS handshake failed: The socket was closed due to a timeout", 1006},
        ChannelFault{"NeverCompletesTheUpgrade",
                     [] {
                       // TLS completes here, but the upgrade request gets an empty answer on a
                       // connection held open. The timeout therefore strikes one stage later than
                       // with the silent peer.
                       return std::make_unique<FaultServer>(FaultServer::Always(FaultAnswer{{}, true}), Tls());
                     },
                     "WebSocket handshake failed: The socket was closed due to a timeout", 1006},
        ChannelFault{"SendsATenMegabyteFrame",
                     [] { return Upgraded(FaultServer::TextFrameHeader(10 << 20) + std::string(10 << 20, 'x'), true); },
                     "read failed: a message is larger than 1048576 bytes", 1009},
        ChannelFault{"SendsGarbage", [] { return Upgraded("\xff\xfe garbage that is no frame", true); },
                     "read failed: stream truncated", 1006},
        ChannelFault{"ClosesWithoutACloseFrame", [] { return Upgraded("", false); }, "read failed: End of file", 1006}),
    [](const ::testing::TestParamInfo<ChannelFault>& info) { return std::string(info.param.name); });

}  // namespace
