// The chat service's subscribe loop against a peer that fails it the way a
// network can: each failure is one status with the cause, the loop keeps
// retrying on the linear policy, and no message is made up from a broken
// answer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/net_test_support.h"
#include "sdk/pubsub/pubsub_client.h"
#include "support/fault_server.h"
#include "support/tls_fault_certificates.h"

using sdk::StatusCategory;
using testsupport::FaultAnswer;
using testsupport::FaultServer;

namespace {

// Runs one subscribe scenario against a table of misbehaving local peers, most of them speaking
// TLS with a chosen certificate. Each ChatFault row builds its peer on demand and names the single
// status that the client should report. The test body subscribes, lets engine time pass where the
// row needs a time-out, checks the first status, and then waits for another connection as proof
// that the loop is still trying. The fixture installs the extra CA file before a client is made.
testsupport::FaultTls Tls(const devtools::DevCertificates& certs = testsupport::TlsFaults().good) {
  return {certs.serverCertPath, certs.serverKeyPath};
}

std::unique_ptr<FaultServer> Answering(FaultAnswer answer,
                                       const devtools::DevCertificates& certs = testsupport::TlsFaults().good) {
  return std::make_unique<FaultServer>(FaultServer::Always(std::move(answer)), Tls(certs));
}

// A valid handshake answer of 45 bytes. The broken-body rows cut it or announce a wrong length for
// it, so the fault lies in the transfer and not in the JSON.
const std::string kHandshake = R"({"t":{"t":"17672256000000000","r":12},"m":[]})";

struct ChatFault {
  const char* name;
  // A factory and not a ready server, so a peer starts listening only when its own test runs.
  std::function<std::unique_ptr<FaultServer>()> make;
  float seconds;  // engine time let pass once the peer has the request
  StatusCategory category;
  std::string errorText;
};

class PubSubPeerFaultTest : public nettest::WebTest, public ::testing::WithParamInterface<ChatFault> {
 protected:
  PubSubPeerFaultTest() { engine::WebRequest::SetExtraCaFile(testsupport::TlsFaults().trustedCas); }

  std::vector<sdk::PubSubStatus> statuses;
  size_t messages = 0;
};

TEST_P(PubSubPeerFaultTest, IsOneStatusAndTheLoopRetries) {
  auto peer = GetParam().make();
  sdk::PubSubConfiguration config;
  config.subscribeKey = "sub-c-test";
  config.userId = "player-1";
  config.origin = "127.0.0.1:" + std::to_string(peer->port());
  config.reconnectionPolicy = sdk::ReconnectionPolicy::Linear;
  // Without jitter the retry falls at a fixed time, which the bounded wait at the end relies on.
  config.reconnectionJitter = 0;
  sdk::PubSubClient client(config);
  client.AddSubscribeCallback([this](const sdk::SubscribeEventArgs& e) {
    if (e.status) statuses.push_back(*e.status);
    if (e.messageResult) ++messages;
  });
  client.Subscribe({"room-1"});
  if (GetParam().seconds > 0) {
    // The tiny step lets real time pass for the connection while the engine clock moves at most
    // 0.3 s (3000 steps of 0.0001 s). The jump that follows is then what brings on the time-out.
    ASSERT_TRUE(StepUntilReal([&] { return peer->connections() > 0; }, 3000, 0.0001f));
    Step(GetParam().seconds);
  }
  ASSERT_TRUE(StepUntilReal([&] { return !statuses.empty(); }, 100, 0.01f));
  // Compares the names and not the enum values, so a failure prints readable text.
  EXPECT_EQ(sdk::StatusCategoryName(statuses[0].category), std::string(sdk::StatusCategoryName(GetParam().category)));
  EXPECT_EQ(statuses[0].errorText, GetParam().errorText);
  EXPECT_TRUE(statuses[0].error);
  EXPECT_EQ(messages, 0u);
  EXPECT_TRUE(client.subscribeLoopRunning());

  // The interval later the loop asks again.
  const size_t before = peer->connections();
  // The count was taken after the failure was reported, so a higher one means a new attempt. The
  // wait covers up to 4 s of engine time. The certificate rows need failed TLS handshakes to count
  // as connections too.
  ASSERT_TRUE(StepUntilReal([&] { return peer->connections() > before; }, 400, 0.01f));
  EXPECT_TRUE(client.subscribeLoopRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PubSubPeerFaultTest,
    ::testing::Values(
        ChatFault{"DroppedMidBody",
                  [] {
                    // The head promises 45 bytes and 10 follow, so the transfer fails before
                    // anything is parsed.
                    return Answering({{{0, FaultServer::Head(200, kHandshake.size()) + kHandshake.substr(0, 10)}}});
                  },
                  0, StatusCategory::Disconnected, "Failed to receive data"},
        ChatFault{"BodyLongerThanItsLength",
                  [] {
                    // The announced length of 10 wins over the 45 bytes sent. The client parses
                    // just {"t":{"t": and misses a value at byte 11.
                    return Answering({{{0, FaultServer::Head(200, 10) + kHandshake}}});
                  },
                  0, StatusCategory::MalformedResponse, "malformed subscribe answer: not JSON (at byte 11)"},
        ChatFault{"SlowBodyPastTheTimeOut",
                  [] {
                    // The head and one byte arrive, so a peer that has begun to answer must still
                    // run into the time-out.
                    return Answering({{{0, FaultServer::Head(200, kHandshake.size()) + "{"}}, true});
                  },
                  311, StatusCategory::Disconnected, "Request timeout"},
        ChatFault{"AcceptsAndNeverAnswers", [] { return FaultServer::Silent(); }, 311, StatusCategory::Disconnected,
                  "Request timeout"},
        ChatFault{"NotHttpAtAll",
                  [] {
                    return Answering({{{0, "garbage\r\n\r\n"}}});
                  },
                  0, StatusCategory::Disconnected, "Unsupported protocol"},
        ChatFault{
            "RedirectToPlainHttp",
            [] {
              // The client must not follow a redirect from TLS to plain HTTP; it ends as the same
              // status as an answer that is not HTTP.
              return Answering({{{0, FaultServer::Head(302, 0, "Location: http://127.0.0.1:9/v2/subscribe\r\n")}}});
            },
            0, StatusCategory::Disconnected, "Unsupported protocol"},
        ChatFault{"ExpiredCertificate", [] { return Answering({}, testsupport::TlsFaults().expired); }, 0,
                  StatusCategory::Disconnected, "Unable to complete SSL connection"},
        ChatFault{"CertificateForAnotherHost", [] { return Answering({}, testsupport::TlsFaults().otherHost); }, 0,
                  StatusCategory::Disconnected, "Unable to complete SSL connection"}),
    [](const ::testing::TestParamInfo<ChatFault>& info) { return std::string(info.param.name); });

}  // namespace
