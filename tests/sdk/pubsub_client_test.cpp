// The pub/sub client against a local TLS service: the time-token handshake
// and long poll, message results, channel changes, leaves, the statuses of
// failures and the linear reconnection policy.
#include "sdk/pubsub/pubsub_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "pubsub_test_server.h"

using sdk::PubSubClient;
using sdk::PubSubStatus;
using sdk::StatusCategory;
using sdk::SubscribeEventArgs;

namespace {

using Strings = std::vector<std::string>;

// Fixture that runs a client against a local server and gathers its events. Nothing arrives by
// itself: requests, retries and callbacks move on while a test steps frames, so each test
// alternates an action with a wait for its effect and then compares the recorded events with the
// calls the server saw.
class PubSubClientTest : public nettest::WebTest {
 protected:
  // The setting is static, not part of a client, and one test below changes it. Setting it for
  // each test makes the local server's certificate acceptable again whatever ran before.
  PubSubClientTest() { engine::WebRequest::SetExtraCaFile(nettest::Certificates().caCertPath); }

  // The baseline that tests copy and alter. Zero jitter keeps the retry delay predictable, which
  // the frame counts in the retry test depend on.
  sdk::PubSubConfiguration Config() const {
    sdk::PubSubConfiguration c;
    c.subscribeKey = "sub-c-test";
    c.publishKey = "pub-c-test";
    c.userId = "player-1";
    c.origin = server.origin();
    c.reconnectionPolicy = sdk::ReconnectionPolicy::Linear;
    c.reconnectionJitter = 0;
    return c;
  }
  // Replaces any client already there: the new one is constructed first, then the assignment
  // destroys the old one. The recorded events are kept, so a test that makes a second client
  // clears them itself.
  void Make(const sdk::PubSubConfiguration& config) {
    client = std::make_unique<PubSubClient>(config);
    client->AddSubscribeCallback([this](const SubscribeEventArgs& e) {
      // Callbacks must run on the thread that steps the frames. This check also covers the
      // unguarded push into the event list below.
      EXPECT_EQ(std::this_thread::get_id(), mainThread);
      events.push_back(e);
    });
  }
  void Make() { Make(Config()); }

  // Filters the event list in arrival order and returns copies, so a result stays valid after a
  // test clears the list.
  std::vector<PubSubStatus> Statuses(StatusCategory category) const {
    std::vector<PubSubStatus> out;
    for (const auto& e : events)
      if (e.status && e.status->category == category) out.push_back(*e.status);
    return out;
  }
  // An event can carry a status or a message result, so both are tested before use; this keeps the
  // events with a message, in arrival order.
  std::vector<sdk::MessageResult> Messages() const {
    std::vector<sdk::MessageResult> out;
    for (const auto& e : events)
      if (e.messageResult) out.push_back(*e.messageResult);
    return out;
  }
  // Pumps until a status of `category` has arrived; the last one. The real
  // server may be slow on a loaded machine: the wait has a real-time
  // deadline, and the engine clock (the retry clock) moves at most 50 s.
  PubSubStatus WaitFor(StatusCategory category) {
    // The whole list is searched, not just what arrives from now on, so a status of the same
    // category from an earlier step ends the wait at once. Tests that expect a repeat clear the
    // events first.
    EXPECT_TRUE(StepUntilReal([&] { return !Statuses(category).empty(); }, 3000, 1.f / 60.f))
        << "no " << sdk::StatusCategoryName(category) << " status";
    auto all = Statuses(category);
    // The expectation above does not stop the test on a timeout, so the list can still be empty
    // here. A default status is returned then, and the caller's own checks go on to fail.
    return all.empty() ? PubSubStatus{} : all.back();
  }
  // The count is of all subscribe requests since the server started, handshakes and long polls
  // alike. A fresh connection therefore reaches 2: the handshake and the first poll.
  bool WaitForCalls(size_t count) {
    return StepUntilReal([&] { return server.subscribeCalls().size() >= count; }, 3000, 1.f / 60.f);
  }
  // Subscribes and waits for the confirmation. Connected names the newly confirmed channels, so
  // this suits a client's first subscribe, with the names given in the order expected back.
  void Connect(const Strings& channels) {
    client->Subscribe(channels);
    const auto connected = WaitFor(StatusCategory::Connected);
    EXPECT_EQ(connected.affectedChannels, channels);
  }

  const std::thread::id mainThread = std::this_thread::get_id();
  pubsubtest::PubSubServer server;  // outlives the client
  std::unique_ptr<PubSubClient> client;
  std::vector<SubscribeEventArgs> events;
};

}  // namespace

// Follows one connection through its two kinds of request: the handshake with time token 0 and no
// region, then a poll that sends back the token and region the server answered with.
TEST_F(PubSubClientTest, HandshakeThenLongPollWithTheServiceTimetoken) {
  Make();
  client->Subscribe({"room-1"});
  EXPECT_TRUE(events.empty());  // events come in a later frame
  const auto connected = WaitFor(StatusCategory::Connected);
  EXPECT_FALSE(connected.error);
  EXPECT_EQ(connected.operation, sdk::Operation::Subscribe);
  EXPECT_EQ(connected.affectedChannels, Strings{"room-1"});
  // A fatal check, because the code below indexes the second call. Connected may arrive before
  // that poll has reached the server.
  ASSERT_TRUE(WaitForCalls(2));

  const auto calls = server.subscribeCalls();
  EXPECT_EQ(calls[0].subscribeKey, "sub-c-test");
  EXPECT_EQ(calls[0].channels, Strings{"room-1"});
  EXPECT_EQ(calls[0].tt, "0");
  EXPECT_FALSE(calls[0].hasTr);
  EXPECT_EQ(calls[0].uuid, "player-1");
  EXPECT_EQ(calls[0].heartbeat, "300");
  EXPECT_EQ(calls[0].pnsdk, "appcradle-pubsub/1.0");
  // Nothing has been published in between, so the server's current token is still the one its
  // handshake answer gave.
  EXPECT_EQ(calls[1].tt, server.currentTimetoken());
  EXPECT_TRUE(calls[1].hasTr);
  EXPECT_EQ(calls[1].tr, "12");
  EXPECT_EQ(client->timetoken(), server.currentTimetoken());
  EXPECT_TRUE(client->subscribeLoopRunning());
  // The poll that follows the handshake does not report the connection a second time.
  EXPECT_EQ(Statuses(StatusCategory::Connected).size(), 1u);
}

TEST_F(PubSubClientTest, PublishedMessagesArriveAsResultsAndMoveTheTimetoken) {
  Make();
  Connect({"room-1"});
  // Publish returns the message's own time token, which must come back in the result. With no
  // publisher given, the server names publisher-1.
  const std::string first = server.Publish("room-1", R"({"text":"hi","n":1})");
  const std::string second = server.Publish("room-1", R"("abc")", "publisher-2");
  server.Publish("elsewhere", "1");
  // The condition is at least two rather than exactly two, so a surplus message does not hang the
  // wait but shows up in the count at the end.
  ASSERT_TRUE(StepUntil([&] { return Messages().size() >= 2; }));
  const auto messages = Messages();
  EXPECT_EQ(messages[0].channel, "room-1");
  EXPECT_EQ(messages[0].publisher, "publisher-1");
  EXPECT_EQ(messages[0].timetoken, first);
  EXPECT_EQ(sdk::JsonSerializer::SerializeToJsonString(messages[0].payload), R"({"text":"hi","n":1})");
  EXPECT_EQ(messages[1].timetoken, second);
  EXPECT_EQ(messages[1].publisher, "publisher-2");
  EXPECT_TRUE(messages[1].payload.isString());
  EXPECT_EQ(messages[1].payload.stringValue(), "abc");
  // A poll with the newest token shows that the client has taken in the answers so far. The extra
  // frames after it give a repeated delivery time to appear.
  ASSERT_TRUE(StepUntil([&] { return server.subscribeCalls().back().tt == server.currentTimetoken(); }));
  StepFrames(30);
  EXPECT_EQ(Messages().size(), 2u);  // nothing twice, nothing from elsewhere
}

TEST_F(PubSubClientTest, AddingAChannelHandshakesAgainAndGoesOnFromTheKnownTimetoken) {
  Make();
  Connect({"room-1"});
  // The first poll has to be at the server before an answer is scripted. Otherwise that poll could
  // take the answer meant for the new handshake.
  ASSERT_TRUE(WaitForCalls(2));
  const std::string known = client->timetoken();
  // The service's answer to the new handshake names a later time token; the
  // loop still goes on from the one it had, so nothing published between is lost.
  server.ScriptSubscribe({200, R"({"t":{"t":"17672256000000999","r":7},"m":[]})"});
  // Without this the wait below would match the Connected status of room-1.
  events.clear();
  client->Subscribe({"room-2"});
  const auto connected = WaitFor(StatusCategory::Connected);
  // The new handshake asks for both channels, but the status names just the one that was not yet
  // confirmed.
  EXPECT_EQ(connected.affectedChannels, Strings{"room-2"});
  // Looks for a handshake followed by a poll at the end of the list. After tokens 0, T, 0 the
  // second from last is T and the wait goes on; the next poll makes it 0, T, 0, T and the
  // condition holds. Connected was awaited first because the starting list 0, T would match too.
  ASSERT_TRUE(StepUntil([&] {
    auto calls = server.subscribeCalls();
    return calls.size() >= 2 && calls[calls.size() - 2].tt == "0";
  }));
  const auto calls = server.subscribeCalls();
  const auto& handshake = calls[calls.size() - 2];
  EXPECT_EQ(handshake.channels, (Strings{"room-1", "room-2"}));
  // Token and region are kept as a pair: the poll carries the earlier token with region 12, not
  // the scripted token with region 7.
  EXPECT_EQ(calls.back().tt, known);
  EXPECT_EQ(calls.back().tr, "12");
  EXPECT_EQ(server.handshakeCount(), 2u);

  // Asking again for a channel the loop has changes nothing.
  client->Subscribe({"room-1", ""});
  StepFrames(30);
  EXPECT_EQ(server.handshakeCount(), 2u);
  // The empty name was dropped and the known one not added twice, so the channel set is unchanged
  // and no third handshake was needed.
  EXPECT_EQ(client->subscribedChannels(), (Strings{"room-1", "room-2"}));
}

TEST_F(PubSubClientTest, LeaveTakesChannelsOutAndIsAcknowledged) {
  Make();
  Connect({"room-1", "room-2"});
  std::vector<std::pair<sdk::LeaveResult, PubSubStatus>> done;
  auto onDone = [&](const sdk::LeaveResult& r, const PubSubStatus& s) { done.emplace_back(r, s); };
  // The name is given twice on purpose: one leave request goes out, and both the request and the
  // status list it once.
  client->Unsubscribe({"room-1", "room-1"}, onDone);
  // The local set changes inside the call, before the server has answered. The acknowledgment
  // comes in a later frame.
  EXPECT_EQ(client->subscribedChannels(), Strings{"room-2"});
  ASSERT_TRUE(StepUntil([&] { return done.size() == 1; }));
  EXPECT_EQ(done[0].first.message, "OK");
  EXPECT_EQ(done[0].second.category, StatusCategory::Acknowledgment);
  EXPECT_EQ(done[0].second.operation, sdk::Operation::Leave);
  EXPECT_EQ(done[0].second.affectedChannels, Strings{"room-1"});
  EXPECT_FALSE(done[0].second.error);
  EXPECT_EQ(done[0].second.statusCode, 200);
  // The same acknowledgment also reaches the subscribe callbacks, not just the completion passed
  // to Unsubscribe.
  EXPECT_EQ(WaitFor(StatusCategory::Acknowledgment).affectedChannels, Strings{"room-1"});
  const auto leaves = server.leaveCalls();
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].subscribeKey, "sub-c-test");
  EXPECT_EQ(leaves[0].channels, Strings{"room-1"});
  EXPECT_EQ(leaves[0].uuid, "player-1");
  // The loop has to go on for the remaining channel with a request that no longer names room-1.
  ASSERT_TRUE(StepUntil([&] { return server.subscribeCalls().back().channels == Strings{"room-2"}; }));

  // Leaving the last channel stops the loop and forgets the time token.
  client->Unsubscribe({"room-2"}, onDone);
  EXPECT_FALSE(client->subscribeLoopRunning());
  EXPECT_EQ(client->timetoken(), "0");
  ASSERT_TRUE(StepUntil([&] { return done.size() == 2; }));
  EXPECT_EQ(done[1].second.category, StatusCategory::Acknowledgment);

  // An empty list still completes through the callback, as an error status rather than an
  // exception, so a caller waiting for the completion is not left hanging.
  client->Unsubscribe({}, onDone);
  ASSERT_TRUE(StepUntil([&] { return done.size() == 3; }));
  EXPECT_EQ(done[2].second.category, StatusCategory::BadRequest);
  EXPECT_TRUE(done[2].second.error);
  EXPECT_EQ(done[2].second.errorText, "no channel to leave");
}

// Each reply fails in its own way and must give the matching category, code and text. The channel
// is never subscribed here, so a leave is sent even for a channel the loop does not have.
TEST_F(PubSubClientTest, FailedLeavesReportWhy) {
  struct Case {
    pubsubtest::Reply reply;
    StatusCategory category;
    // The code normally repeats the HTTP status. In the last case HTTP says 200 but the body says
    // 400, and the body's status decides both code and category.
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{403, R"({"message":"Forbidden","status":403,"error":true})"}, StatusCategory::AccessDenied, 403, "Forbidden"},
      {{400, "bad"}, StatusCategory::BadRequest, 400, "HTTP/1.1 400 Bad Request"},
      {{500, "oops"}, StatusCategory::Unknown, 500, "HTTP/1.1 500 Internal Server Error"},
      {{200, "OK"}, StatusCategory::MalformedResponse, 200, "malformed leave answer: not JSON (at byte 1)"},
      {{200, R"({"status":400,"message":"Invalid channel"})"}, StatusCategory::BadRequest, 400, "Invalid channel"},
  };
  Make();
  for (const auto& c : cases) {
    server.ScriptLeave(c.reply);
    // A new optional for each case, so a result left from the previous one cannot satisfy the
    // wait.
    std::optional<std::pair<sdk::LeaveResult, PubSubStatus>> done;
    client->Unsubscribe({"room-1"}, [&](const sdk::LeaveResult& r, const PubSubStatus& s) { done.emplace(r, s); });
    ASSERT_TRUE(StepUntil([&] { return done.has_value(); })) << c.text;
    EXPECT_EQ(done->first.message, "") << c.text;
    EXPECT_EQ(done->second.category, c.category) << c.text;
    EXPECT_TRUE(done->second.error) << c.text;
    EXPECT_EQ(done->second.statusCode, c.code) << c.text;
    EXPECT_EQ(done->second.errorText, c.text);
    EXPECT_EQ(done->second.affectedChannels, Strings{"room-1"});
  }
  // The failed leaves must not show up as acknowledgments in the subscribe callbacks either.
  EXPECT_TRUE(Statuses(StatusCategory::Acknowledgment).empty());
}

// These client errors stop the loop at once, unlike the 5xx and 429 answers in the retry tests,
// which count as outages. One client goes through all cases, so each round also shows that
// Subscribe restarts a stopped loop for a channel it already lists.
TEST_F(PubSubClientTest, RefusedSubscribesStopTheLoopUntilSubscribeAgain) {
  struct Case {
    pubsubtest::Reply reply;
    StatusCategory category;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{400, R"({"message":"Invalid Subscribe Key","error":true,"status":400})"},
       StatusCategory::BadRequest,
       "Invalid Subscribe Key"},
      {{403, R"({"message":"Forbidden","error":true,"status":403})"}, StatusCategory::AccessDenied, "Forbidden"},
      {{404, "<html>"}, StatusCategory::BadRequest, "HTTP/1.1 404 Not Found"},
  };
  Make();
  for (const auto& c : cases) {
    // Two cases share BadRequest, so an old status would otherwise end the wait early.
    events.clear();
    server.ScriptSubscribe(c.reply);
    client->Subscribe({"room-1"});
    const auto status = WaitFor(c.category);
    EXPECT_TRUE(status.error);
    EXPECT_EQ(status.statusCode, c.reply.status);
    EXPECT_EQ(status.errorText, c.text);
    EXPECT_EQ(status.affectedChannels, Strings{"room-1"});
    EXPECT_FALSE(client->subscribeLoopRunning());
    const size_t calls = server.subscribeCalls().size();
    // The retry test below allows its retry 170 + 400 = 570 frames, so 600 are enough for one to
    // show.
    StepFrames(600);  // ten seconds: no retry
    EXPECT_EQ(server.subscribeCalls().size(), calls) << c.text;
  }
  // Subscribe starts it again; the channel was never confirmed, so now it is.
  events.clear();
  client->Subscribe({"room-1"});
  EXPECT_EQ(WaitFor(StatusCategory::Connected).affectedChannels, Strings{"room-1"});
}

TEST_F(PubSubClientTest, RetriesAfterTheIntervalAndReportsReconnected) {
  Make();
  Connect({"room-1"});
  ASSERT_TRUE(WaitForCalls(2));
  // Scripted answers are used in order by the requests that follow: the next poll gets the 500,
  // the first retry the 503, and the second retry the server's normal answer.
  server.ScriptSubscribe({500, "down"});
  server.ScriptSubscribe({503, R"({"message":"Service Unavailable"})"});
  const auto disconnected = WaitFor(StatusCategory::Disconnected);
  EXPECT_TRUE(disconnected.error);
  // The status carries the code of the failure that began the outage, not the 503 that follows.
  EXPECT_EQ(disconnected.statusCode, 500);
  EXPECT_EQ(disconnected.errorText, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(disconnected.affectedChannels, Strings{"room-1"});
  EXPECT_TRUE(client->subscribeLoopRunning());

  // Nothing is sent before the interval has passed on the engine clock.
  const size_t calls = server.subscribeCalls().size();
  StepFrames(170);  // 2.83 s
  EXPECT_EQ(server.subscribeCalls().size(), calls);
  // The limit of 400 frames is about 6.7 s of engine time on top of the 170 already stepped.
  // Exactly one further request must have gone out.
  ASSERT_TRUE(StepUntil([&] { return server.subscribeCalls().size() == calls + 1; }, 400));
  // The second failure of the same outage says nothing new; the answer after it is Reconnected.
  const auto reconnected = WaitFor(StatusCategory::Reconnected);
  EXPECT_FALSE(reconnected.error);
  EXPECT_EQ(reconnected.affectedChannels, Strings{"room-1"});
  // The events were not cleared in this test, so these counts cover the whole run: one outage with
  // two failures, and no second Connected after the recovery.
  EXPECT_EQ(Statuses(StatusCategory::Disconnected).size(), 1u);
  EXPECT_EQ(Statuses(StatusCategory::Connected).size(), 1u);
  // Retries keep the time token: the first retry asks from where the loop was.
  const auto all = server.subscribeCalls();
  // The index is the count taken before the retry. With three calls then, entry 3 is the first
  // retry and entry 2 the request that got the 500.
  EXPECT_EQ(all[calls].tt, all[calls - 1].tt);

  // A later outage is reported again.
  server.ScriptSubscribe({502, ""});
  // The recovery ended the first outage, so this failure begins a new one and is reported as the
  // second Disconnected.
  ASSERT_TRUE(StepUntil([&] { return Statuses(StatusCategory::Disconnected).size() == 2; }));
}

// An answer with HTTP status 200 that cannot be read takes the retry path too, but under its own
// category instead of Disconnected. One client goes through all cases, recovering after each.
TEST_F(PubSubClientTest, MalformedAnswersAreReportedAndRetried) {
  Make();
  Connect({"room-1"});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<html>proxy</html>", "malformed subscribe answer: not JSON (at byte 1)"},
      {R"({"t":{"t":"x"},"m":[]})", "malformed subscribe answer: no time token"},
      {R"({"t":{"t":"1","r":1},"m":[{"d":1}]})", "malformed subscribe answer: message 1 has no channel"},
      {std::string(300, '[') + std::string(300, ']'), "malformed subscribe answer: nested deeper than 256 levels"},
  };
  // Clearing at the top of each round removes the previous round's malformed and reconnected
  // statuses, which would otherwise satisfy both waits.
  for (const auto& [body, text] : cases) {
    events.clear();
    server.ScriptSubscribe({200, body});
    const auto status = WaitFor(StatusCategory::MalformedResponse);
    EXPECT_TRUE(status.error);
    EXPECT_EQ(status.statusCode, 200);
    EXPECT_EQ(status.errorText, text);
    EXPECT_TRUE(Statuses(StatusCategory::Disconnected).empty());
    // The next answer, after the interval, puts the loop back.
    WaitFor(StatusCategory::Reconnected);
  }
  // A message still gets through after the last bad answer, so the loop has really resumed and not
  // just reported it.
  server.Publish("room-1", "7");
  ASSERT_TRUE(StepUntil([&] { return !Messages().empty(); }));
}

TEST_F(PubSubClientTest, AnAnswerLargerThanTheLimitIsMalformed) {
  auto config = Config();
  // The scripted body is well-formed apart from its size: the 300 filler bytes alone exceed this
  // limit, while the server's ordinary answers must fit within it.
  config.maximumResponseBytes = 200;
  Make(config);
  server.ScriptSubscribe({200, R"({"t":{"t":"1","r":1},"m":[{"c":"room-1","d":")" + std::string(300, 'x') + R"("}]})"});
  client->Subscribe({"room-1"});
  EXPECT_EQ(WaitFor(StatusCategory::MalformedResponse).errorText,
            "malformed subscribe answer: the answer is larger than 200 bytes");
  EXPECT_TRUE(Messages().empty());
  // The oversized answer came before any confirmation, so the recovery is Connected here and not
  // Reconnected.
  EXPECT_EQ(WaitFor(StatusCategory::Connected).affectedChannels, Strings{"room-1"});
}

TEST_F(PubSubClientTest, GivesUpAfterTheLastRetryOrAtOnceWithoutAPolicy) {
  auto config = Config();
  // One retry is allowed: the first request gets the 500 and reports Disconnected, the retry gets
  // the 429 and ends the loop.
  config.maximumReconnectionRetries = 1;
  Make(config);
  server.ScriptSubscribe({500, ""});
  server.ScriptSubscribe({429, ""});
  client->Subscribe({"room-1"});
  EXPECT_EQ(WaitFor(StatusCategory::Disconnected).statusCode, 500);
  const auto gaveUp = WaitFor(StatusCategory::UnexpectedDisconnect);
  EXPECT_EQ(gaveUp.statusCode, 429);
  EXPECT_EQ(gaveUp.errorText, "HTTP/1.1 429 Too Many Requests");
  EXPECT_FALSE(client->subscribeLoopRunning());
  EXPECT_EQ(server.subscribeCalls().size(), 2u);
  // Giving up stops the loop but keeps the channel list. Naming the same channel again is then
  // enough to restart it.
  EXPECT_EQ(client->subscribedChannels(), Strings{"room-1"});
  client->Subscribe({"room-1"});
  EXPECT_EQ(WaitFor(StatusCategory::Connected).affectedChannels, Strings{"room-1"});
  // The poll after that handshake must be at the server before the next
  // client's answer is scripted, or it may take that answer for itself.
  ASSERT_TRUE(WaitForCalls(4));

  // The first client's UnexpectedDisconnect is still recorded and would answer the wait below.
  events.clear();
  config.reconnectionPolicy = sdk::ReconnectionPolicy::None;
  Make(config);
  server.ScriptSubscribe({503, ""});
  client->Subscribe({"room-2"});
  EXPECT_EQ(WaitFor(StatusCategory::UnexpectedDisconnect).statusCode, 503);
  // With no policy the first failure is final, so the final status comes without a Disconnected
  // before it.
  EXPECT_TRUE(Statuses(StatusCategory::Disconnected).empty());
  EXPECT_FALSE(client->subscribeLoopRunning());
}

TEST_F(PubSubClientTest, UnreachableOrUntrustedServicesAreDisconnections) {
  struct Case {
    std::string what;
    // A case alters either the configuration or the static CA file setting. The one that touches
    // the CA file stands last because its effect stays for the rest of the loop.
    std::function<void(sdk::PubSubConfiguration&)> change;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"refused", [](sdk::PubSubConfiguration& c) { c.origin = "127.0.0.1:1"; }, ""},
      {"untrusted", [](sdk::PubSubConfiguration&) { engine::WebRequest::SetExtraCaFile(""); },
       "Unable to complete SSL connection"},
  };
  for (const auto& c : cases) {
    events.clear();
    auto config = Config();
    c.change(config);
    Make(config);
    client->Subscribe({"room-1"});
    const auto status = WaitFor(StatusCategory::Disconnected);
    // No HTTP answer was received, so there is no status code to report; the reason is in the
    // error text alone.
    EXPECT_EQ(status.statusCode, 0) << c.what;
    EXPECT_FALSE(status.errorText.empty()) << c.what;
    if (!c.text.empty()) {
      EXPECT_EQ(status.errorText, c.text) << c.what;
    }
    // A failed connection is treated as an outage, even on the first attempt, and the loop stays
    // on to retry.
    EXPECT_TRUE(client->subscribeLoopRunning()) << c.what;
  }
  EXPECT_TRUE(server.subscribeCalls().empty());  // the untrusted server never saw a request
}

TEST_F(PubSubClientTest, CallbackRegistrations) {
  Make();
  int second = 0;
  const auto id = client->AddSubscribeCallback([&](const SubscribeEventArgs&) { ++second; });
  const auto again = client->AddSubscribeCallback([&](const SubscribeEventArgs&) { ++second; });
  // Two from here and the recorder that Make registered.
  EXPECT_EQ(client->subscribeCallbackCount(), 3u);
  Connect({"room-1"});
  // One event so far, Connected, delivered once to each of the two counters. After one is removed,
  // the message below adds one more and makes 3.
  EXPECT_EQ(second, 2);
  EXPECT_TRUE(client->RemoveSubscribeCallback(id));
  // An id can be removed once; the second attempt finds nothing and says so.
  EXPECT_FALSE(client->RemoveSubscribeCallback(id));
  server.Publish("room-1", "1");
  ASSERT_TRUE(StepUntil([&] { return !Messages().empty(); }));
  EXPECT_EQ(second, 3);
  EXPECT_TRUE(client->RemoveSubscribeCallback(again));
}

TEST_F(PubSubClientTest, ACallbackMayDestroyTheClient) {
  Make();
  int after = 0;
  // Callbacks run in the order they were added: the fixture's recorder sees the event, this one
  // destroys the client, and the counter after it must not run.
  client->AddSubscribeCallback([&](const SubscribeEventArgs&) { client.reset(); });
  client->AddSubscribeCallback([&](const SubscribeEventArgs&) { ++after; });
  client->Subscribe({"room-1"});
  ASSERT_TRUE(StepUntil([&] { return client == nullptr; }));
  StepFrames(60);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(after, 0);  // the rest of that dispatch went with the client

  // Destroyed between the answer and its event: nothing arrives.
  events.clear();
  Make();
  client->Subscribe({"room-1"});
  // The token changes when the answer is read, while the Connected event waits for a later frame.
  // Stopping on the token catches the client between the two.
  ASSERT_TRUE(StepUntil([&] { return client->timetoken() != "0"; }));
  EXPECT_TRUE(events.empty());
  client.reset();
  StepFrames(60);
  EXPECT_TRUE(events.empty());
}

TEST_F(PubSubClientTest, RequestLoggingNeverShowsKeysOrTheUuid) {
  auto config = Config();
  config.logVerbosity = sdk::LogVerbosity::Body;
  engine::LogCapture log;
  Make(config);
  Connect({"room-1"});
  bool left = false;
  client->Unsubscribe({"room-1"}, [&](const sdk::LeaveResult&, const PubSubStatus&) { left = true; });
  ASSERT_TRUE(StepUntil([&] { return left; }));
  // These lines are checked first because the search for secrets below would also pass on an empty
  // log.
  EXPECT_TRUE(log.Contains("pubsub: subscribe room-1 tt=0 -> 200, 0 messages"));
  EXPECT_TRUE(log.Contains("pubsub: leave room-1 -> 200"));
  for (const auto& text : log.texts()) {
    EXPECT_EQ(text.find("sub-c-test"), std::string::npos) << text;
    EXPECT_EQ(text.find("player-1"), std::string::npos) << text;
  }
}

// Needs no server: the constructor checks the configuration and throws. Each case starts from a
// complete one and clears a single field, so the error can have one cause.
TEST(PubSubClientConfigTest, RequiredFields) {
  struct Case {
    std::function<void(sdk::PubSubConfiguration&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {[](auto& c) { c.subscribeKey.clear(); }, "pub/sub configuration: the subscribe key is empty"},
      {[](auto& c) { c.userId.clear(); }, "pub/sub configuration: the user id is empty"},
      {[](auto& c) { c.origin.clear(); }, "pub/sub configuration: the origin is empty"},
  };
  for (const auto& c : cases) {
    sdk::PubSubConfiguration config;
    config.subscribeKey = "sub-c-test";
    config.userId = "player-1";
    c.change(config);
    try {
      PubSubClient client(config);
      // Reached when the constructor accepted the broken configuration; without it such a case
      // would pass unnoticed.
      ADD_FAILURE() << c.error;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}
