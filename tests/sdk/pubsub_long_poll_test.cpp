// The subscribe long poll as the service sees it: a poll the loop no longer
// needs (the channel set changed, the client went) is given up at once, so
// no request stays open at the server until its hold time ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/net/net_test_support.h"
#include "holding_server.h"
#include "sdk/pubsub/pubsub_client.h"

namespace {

// Handshakes (tt=0) are answered at once; every later poll is held.
class LongPollTest : public nettest::WebTest {
 protected:
  LongPollTest()
      : server([](const std::string& target) -> std::optional<std::string> {
          if (target.find("tt=0") != std::string::npos)
            return holdtest::JsonAnswer(R"({"t":{"t":"17672256000000000","r":12},"m":[]})");
          return std::nullopt;
        }) {
    sdk::PubSubConfiguration config;
    config.subscribeKey = "sub-c-test";
    config.userId = "player-1";
    config.origin = server.origin();
    config.secure = false;
    client = std::make_unique<sdk::PubSubClient>(config);
  }

  // Pumps until the server holds `n` polls.
  bool Held(size_t n) {
    return StepUntil([&] { return server.held() == n; });
  }

  holdtest::HoldingServer server;
  std::unique_ptr<sdk::PubSubClient> client;
};

TEST_F(LongPollTest, AChangedChannelSetEndsThePendingPollAtOnce) {
  client->Subscribe({"room-1"});
  ASSERT_TRUE(Held(1));

  client->Subscribe({"room-2"});  // the handshake for both starts at once
  EXPECT_TRUE(server.WaitUntil([&] { return server.givenUp() == 1 && server.held() == 0; }))
      << server.givenUp() << " given up, " << server.held() << " held";
  ASSERT_TRUE(Held(1));  // the loop goes on, with one poll

  client->Unsubscribe({"room-1", "room-2"});  // nothing left to poll for
  EXPECT_TRUE(server.WaitUntil([&] { return server.givenUp() == 2 && server.held() == 0; }));
}

TEST_F(LongPollTest, AClientThatGoesEndsItsPendingPollAtOnce) {
  client->Subscribe({"room-1"});
  ASSERT_TRUE(Held(1));
  client.reset();  // replaced, as a second SetConfig does
  EXPECT_TRUE(server.WaitUntil([&] { return server.givenUp() == 1 && server.held() == 0; }))
      << server.givenUp() << " given up, " << server.held() << " held";
}

}  // namespace
