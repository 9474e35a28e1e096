// The shell's pub/sub client against the development server, end to end:
// subscribe, the connected status, the greeting as the first message, a
// message published meanwhile, and a leave.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "devserver_test_support.h"
#include "engine/net/web_request.h"
#include "sdk/pubsub/pubsub_client.h"

using sdk::StatusCategory;

namespace {

// Drives the real pub/sub client against an in-process server, with engine frames stepped by the
// test because the client's requests advance only then. The constructor starts the server and
// points the engine's web requests at its CA; Make then builds a client for the server's port, so
// it must come after a successful start. The client's callback appends to one event list, which
// Saw and Messages search. The destructor drops the client first, since its callback writes to
// that list, then the server, and then puts the engine-wide settings back for later tests.
class DevServerPubSubClientTest : public testsupport::PlayerTest {
 protected:
  DevServerPubSubClientTest() {
    engine::WebRequest::SetPumpWaitMilliseconds(5);
    devtools::DevServerOptions options;
    options.signing = devtest::kSigning;
    options.pubsub = devtest::kPubSubKeys;
    options.chatGreeting = R"({"from":"dealer","text":"Welcome to the room"})";
    std::string error;
    server = devtools::DevServer::Start(options, &error);
    EXPECT_TRUE(server) << error;
    if (server) engine::WebRequest::SetExtraCaFile(server->caFile());
  }
  ~DevServerPubSubClientTest() override {
    client.reset();
    server.reset();  // ends the poll the client left held
    engine::WebRequest::CloseIdleConnections();
    engine::WebRequest::SetExtraCaFile("");
    engine::WebRequest::SetPumpWaitMilliseconds(0);
  }

  void Make() {
    sdk::PubSubConfiguration config;
    config.subscribeKey = devtest::kPubSubKeys.subscribeKey;
    config.publishKey = devtest::kPubSubKeys.publishKey;
    config.userId = "player-1";
    config.origin = "127.0.0.1:" + std::to_string(server->port());
    client = std::make_unique<sdk::PubSubClient>(config);
    client->AddSubscribeCallback([this](const sdk::SubscribeEventArgs& e) { events.push_back(e); });
  }
  bool Saw(StatusCategory category) const {
    for (const auto& e : events)
      if (e.status && e.status->category == category) return true;
    return false;
  }
  std::vector<sdk::MessageResult> Messages() const {
    std::vector<sdk::MessageResult> out;
    for (const auto& e : events)
      if (e.messageResult) out.push_back(*e.messageResult);
    return out;
  }

  std::unique_ptr<devtools::DevServer> server;
  std::unique_ptr<sdk::PubSubClient> client;
  std::vector<sdk::SubscribeEventArgs> events;
};

}  // namespace

TEST_F(DevServerPubSubClientTest, SubscribeConnectsThenGetsTheGreetingAndLaterMessages) {
  ASSERT_TRUE(server);
  Make();
  client->Subscribe({"room-1"});
  // Waits for either outcome, so a refused subscribe ends the wait at once instead of running into
  // the time limit. The next line tells which one came.
  ASSERT_TRUE(StepUntil([&] { return Saw(StatusCategory::Connected) || Saw(StatusCategory::BadRequest); }));
  EXPECT_TRUE(Saw(StatusCategory::Connected));
  ASSERT_TRUE(StepUntil([&] { return !Messages().empty(); }));
  auto messages = Messages();
  EXPECT_EQ(messages[0].channel, "room-1");
  EXPECT_EQ(messages[0].publisher, "devserver");
  EXPECT_EQ(sdk::JsonSerializer::SerializeToJsonString(messages[0].payload),
            R"({"from":"dealer","text":"Welcome to the room"})");

  // The next poll is held until something is published (the client's
  // requests move only while frames run).
  ASSERT_TRUE(StepUntil([&] { return server->WaitForHeldSubscribes(1, std::chrono::milliseconds(0)); }));
  // Published through a separate HTTPS client, not the one under test, with its own uuid so that
  // the sender can be told from the greeting's "devserver".
  auto published = devtest::HttpsClient(*server)->Post("/admin/chat/publish?channel=room-1&uuid=publisher-2",
                                                       R"({"text":"hi"})", "application/json");
  ASSERT_TRUE(published);
  ASSERT_EQ(published->status, 200) << published->body;
  ASSERT_TRUE(StepUntil([&] { return Messages().size() >= 2; }));
  // Messages() returns copies made at the time of the call, so the list has to be fetched again to
  // see the new one.
  messages = Messages();
  EXPECT_EQ(messages[1].publisher, "publisher-2");
  EXPECT_EQ(sdk::JsonSerializer::SerializeToJsonString(messages[1].payload), R"({"text":"hi"})");
  EXPECT_EQ(messages.size(), 2u);  // the greeting came once

  bool left = false;
  // The callback runs while frames are stepped, so the test must wait for the flag it sets before
  // going on.
  client->Unsubscribe({"room-1"}, [&](const sdk::LeaveResult& result, const sdk::PubSubStatus& status) {
    EXPECT_EQ(status.category, StatusCategory::Acknowledgment) << status.errorText;
    EXPECT_EQ(result.message, "OK");
    left = true;
  });
  ASSERT_TRUE(StepUntil([&] { return left; }));
  bool recorded = false;
  // The server's own record proves that the leave arrived. The subscribe key is masked in it,
  // hence the stars in the path.
  for (const auto& r : server->requests())
    recorded = recorded || r.path == "/v2/presence/sub-key/***/channel/room-1/leave";
  EXPECT_TRUE(recorded);
}
