// PubnubChatConnection against a local TLS pub/sub service: configuration,
// the three channel lists and their moves, the status table and its log
// texts, messages handed to the script callback, failed leaves, a second
// SetConfig; and its script face.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "lua/engine_view/engine_view.h"
#include "lua/lua_test.h"
#include "sdk/pubsub/pubsub_client.h"
#include "sdk/pubsub_test_server.h"
#include "shell/bindings.h"
#include "shell/install.h"
#include "shell/net/pubnub_chat_connection.h"
#include "support/platform_fixture.h"

using sdk::StatusCategory;
using shell::PubnubChatConnection;

namespace {

using Strings = std::vector<std::string>;

// Tests share one process-wide WebRequest and the settings, so the constructor points both at the
// local server and the destructor puts WebRequest back. A test drives the component through `chat`
// and then steps frames, because answers from the server only take effect while frames are pumped.
// Results are read from the component's lists, the captured log, the server's records and the Lua
// table `received`.
class ChatConnectionTest : public testsupport::PlatformTest {
 protected:
  // SetConfig reads the pubnub settings and the client connects over TLS, so the origin, the keys
  // and the test certificate authority are in place before a test body runs. The Lua callback is
  // set last since it needs both the bindings and the global `chat`.
  ChatConnectionTest() {
    engine::WebRequest::SetPumpWaitMilliseconds(5);
    engine::WebRequest::SetExtraCaFile(nettest::Certificates().caCertPath);
    Reconfigure(
        {"pubnub.origin=" + server.origin(), "pubnub.subscribe_key=sub-c-test", "pubnub.publish_key=pub-c-test"});
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(lua);
    shell::BindPubsub(lua);
    lua.DoString(luatest::kHelpers, "helpers");
    chat = engine::SceneObject::Create("Chat")->AddComponent<PubnubChatConnection>();
    lua.SetGlobal("chat", chat);
    Run("received = {}; chat.subscribeCallback = function(text) received[#received + 1] = text end");
  }
  // This body runs before the members are destroyed, so the component goes while the server and
  // the Lua state holding its callback still exist. The null check serves tests that destroyed the
  // object themselves and cleared the pointer.
  ~ChatConnectionTest() override {
    if (chat) engine::Object::DestroyImmediate(chat->sceneObject());  // before the server goes
    engine::WebRequest::SetExtraCaFile("");
    engine::WebRequest::SetPumpWaitMilliseconds(0);
  }

  // The assertion returns from this helper only. A script error marks the test as failed, but the
  // lines after the call still run.
  void Run(std::string_view code) { ASSERT_TRUE(lua.DoString(code, "test")) << luatest::Joined(log); }
  // Copies what the Lua callback has collected so far, in order of arrival. Stepping more frames
  // can change the result, so tests call it again inside their wait conditions.
  Strings Received() {
    Strings out;
    for (auto& v : lua.GetTable("received").SequencePart()) out.push_back(v.string());
    return out;
  }
  // Counts from the last Clear, so lines logged earlier also satisfy it. To wait for a second
  // "Reconnected" after one was already seen, pass 2.
  bool WaitForLog(const std::string& text, size_t count = 1) {
    return StepUntil([&] { return log.Count(text) >= count; });
  }
  // Subscribing only requests the channel; it enters channels() when the Connected status arrives
  // during a stepped frame. The check looks at the last entry, which works because confirmed
  // channels are appended.
  void Join(const std::string& channel) {
    chat->SubscribeToChannel(channel);
    ASSERT_TRUE(StepUntil([&] { return !chat->channels().empty() && chat->channels().back() == channel; }))
        << luatest::Joined(log);
  }
  // The entries from the first "subscribe callback" on.
  Strings EventLog() const {
    // Skips the lines written while configuring and requesting, such as "uuid = player-1", so that
    // a test can compare the whole remainder exactly.
    Strings out;
    bool on = false;
    for (auto& t : log.texts()) {
      // Once set, the flag stays set, so lines after the first callback are kept whatever they
      // say.
      on = on || t == "subscribe callback";
      if (on) out.push_back(t);
    }
    return out;
  }
  // Builds an event for passing straight to OnSubscribeEvent, with no server involved. The status
  // is optional and has to be emplaced before its fields are set; a default event carries none.
  static sdk::SubscribeEventArgs Status(StatusCategory category, Strings channels = {}) {
    sdk::SubscribeEventArgs e;
    e.status.emplace();
    e.status->category = category;
    e.status->affectedChannels = std::move(channels);
    return e;
  }

  engine::LogCapture log;  // first: outlives everything that logs
  pubsubtest::PubSubServer server;
  // Declared after the server and the log, so it is destroyed before both.
  lua::State lua;
  // Not owned: the component belongs to its scene object. A test that destroys the object must set
  // this to null, or the destructor would use a dangling pointer.
  PubnubChatConnection* chat = nullptr;
};

}  // namespace

TEST_F(ChatConnectionTest, NothingWorksBeforeSetConfig) {
  chat->SubscribeToChannel("room-1");
  chat->UnsubscribeFromChannel("room-1");
  const auto entries = log.entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].level, engine::LogLevel::Error);
  EXPECT_EQ(entries[0].text, "cs func: subscribeToChannel, m_pubNub = null");
  EXPECT_EQ(entries[1].text, "cs func: unsubscribeFromChannel, m_pubNub = null");
  EXPECT_TRUE(chat->subscribingChannels().empty());
  EXPECT_TRUE(chat->unSubscribingChannels().empty());
  // Gives a stray request ten frames to reach the server before the check that there was none.
  StepFrames(10);
  EXPECT_TRUE(server.subscribeCalls().empty());
}

TEST_F(ChatConnectionTest, SetConfigMakesTheClientFromTheSettings) {
  chat->SetConfig("player-1");
  EXPECT_TRUE(log.Contains("uuid = player-1"));
  ASSERT_NE(chat->pubNub(), nullptr);
  const sdk::PubSubConfiguration& c = *chat->pubConfig();
  EXPECT_EQ(c.subscribeKey, "sub-c-test");
  EXPECT_EQ(c.publishKey, "pub-c-test");
  EXPECT_EQ(c.userId, "player-1");
  EXPECT_TRUE(c.secure);
  EXPECT_EQ(c.reconnectionPolicy, sdk::ReconnectionPolicy::Linear);
  EXPECT_EQ(c.origin, server.origin());
  EXPECT_EQ(c.logVerbosity, sdk::LogVerbosity::None);
  // "-c-test" is the common tail of both configured keys, sub-c-test and pub-c-test, so one search
  // shows that neither was written to the log.
  for (auto& t : log.texts()) EXPECT_EQ(t.find("-c-test"), std::string::npos) << t;

  // What cannot be configured is one line and leaves the client as it was.
  const sdk::PubSubClient* first = chat->pubNub();
  // Clearing lets the next check demand that the refusal is the only line logged.
  log.Clear();
  chat->SetConfig("");
  EXPECT_EQ(log.texts(), Strings{"PubnubChatConnection.SetConfig: the user id is empty"});
  // These settings lack the subscribe key, so SetConfig for player-2 stops with an error. The
  // unchanged pointer and the absent uuid line show that it stopped before replacing the client.
  Reconfigure({"pubnub.origin=" + server.origin()});
  chat->SetConfig("player-2");
  EXPECT_TRUE(log.Contains("PubnubChatConnection.SetConfig: missing required setting pubnub.subscribe_key"));
  EXPECT_EQ(chat->pubNub(), first);
  EXPECT_FALSE(log.Contains("uuid = player-2"));
}

TEST_F(ChatConnectionTest, AChannelIsRequestedThenConfirmed) {
  chat->SetConfig("player-1");
  chat->SubscribeToChannel("room-1");
  // The name is in the requested list as soon as the call returns, with no frame stepped yet;
  // channels() has to wait for the server.
  EXPECT_EQ(chat->subscribingChannels(), Strings{"room-1"});
  EXPECT_TRUE(chat->channels().empty());
  // While pending, asking again only logs.
  chat->SubscribeToChannel("room-1");
  EXPECT_TRUE(log.Contains("subscribing"));
  ASSERT_TRUE(WaitForLog("Connected"));
  EXPECT_EQ(chat->channels(), Strings{"room-1"});
  EXPECT_TRUE(chat->subscribingChannels().empty());
  EXPECT_EQ(EventLog(), (Strings{"subscribe callback", "Connected"}));
  // One handshake in total: the repeated request made while the first was pending did not start
  // another.
  EXPECT_EQ(server.handshakeCount(), 1u);
  chat->SubscribeToChannel("room-1");
  EXPECT_TRUE(log.Contains("already subscribed."));
  EXPECT_EQ(server.handshakeCount(), 1u);

  chat->SubscribeToChannel("");
  EXPECT_TRUE(log.Contains("PubnubChatConnection.SubscribeToChannel: the channel name is empty"));
}

TEST_F(ChatConnectionTest, PayloadsReachTheScriptsAsJsonTextOncePerMessage) {
  chat->SetConfig("player-1");
  Join("room-1");
  Join("room-2");
  server.Publish("room-1", R"({"from":"ann","text":"hi"})");
  server.Publish("room-2", R"("abc")");
  server.Publish("room-2", R"([1,"\u00e9"])");
  ASSERT_TRUE(StepUntil([&] { return Received().size() >= 3; }));
  // All three messages have arrived by now; the extra frames give a duplicate delivery time to
  // show up in the exact comparison.
  StepFrames(30);
  // One registration whatever the number of channels: each message once.
  EXPECT_EQ(Received(), (Strings{R"({"from":"ann","text":"hi"})", R"("abc")", "[1,\"\xc3\xa9\"]"}));
  // The script gets JSON text, not the decoded value, so the string abc arrives with its two
  // quotes: 3 + 2 = 5 bytes.
  EXPECT_EQ(Received()[1].size(), 5u);

  // Without a callback the messages are dropped quietly.
  Run("chat.subscribeCallback = nil");
  server.Publish("room-1", "1");
  // Two joins and three messages have logged this line five times, so the sixth belongs to the
  // message published after the callback was removed. Waiting for it proves the message came in
  // before the count of received texts is checked.
  ASSERT_TRUE(StepUntil([&] { return log.Count("subscribe callback") >= 6; }));
  EXPECT_EQ(Received().size(), 3u);
}

TEST_F(ChatConnectionTest, ALeaveConfirmedTakesTheChannelOut) {
  chat->SetConfig("player-1");
  Join("room-1");
  Join("room-2");
  chat->UnsubscribeFromChannel("room-1");
  chat->UnsubscribeFromChannel("room-1");  // already leaving: ignored
  // Until the server confirms the leave, the channel stands in both lists.
  EXPECT_EQ(chat->unSubscribingChannels(), Strings{"room-1"});
  EXPECT_EQ(chat->channels(), (Strings{"room-1", "room-2"}));
  EXPECT_TRUE(chat->handlerRegistered());  // room-2 still needs it
  ASSERT_TRUE(StepUntil([&] { return chat->channels() == Strings{"room-2"}; }));
  EXPECT_TRUE(chat->unSubscribingChannels().empty());
  // The second UnsubscribeFromChannel found the name in the leaving list and sent nothing.
  EXPECT_EQ(server.leaveCalls().size(), 1u);
  EXPECT_EQ(server.leaveCalls()[0].channels, Strings{"room-1"});
  std::string line;
  for (auto& t : log.texts())
    if (t.find("In Unsubscribe") != std::string::npos) line = t;
  // The manual clock started at 2026-01-01 00:00:00 UTC.
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(DateTime 01/01/2026 00:0\d:\d\d, In Unsubscribe, result: OK)")))
      << line;
  // The hook still registered hears the acknowledgment.
  ASSERT_TRUE(WaitForLog("Acknowledgment"));

  // Leaving the last channel drops the handler before the leave goes out.
  chat->UnsubscribeFromChannel("room-2");
  // Holds right after the call, before any frame. With the handler gone, the acknowledgment of
  // this second leave goes unheard, which is why the count below stays at 1.
  EXPECT_FALSE(chat->handlerRegistered());
  ASSERT_TRUE(StepUntil([&] { return chat->channels().empty(); }));
  EXPECT_EQ(log.Count("Acknowledgment"), 1u);
  // A channel left while still requested does not stay requested.
  chat->SubscribeToChannel("room-3");
  chat->UnsubscribeFromChannel("room-3");
  ASSERT_TRUE(StepUntil([&] { return chat->unSubscribingChannels().empty(); }));
  EXPECT_TRUE(chat->subscribingChannels().empty());
}

TEST_F(ChatConnectionTest, AFailedLeaveLeavesTheChannelSubscribedAndLeaving) {
  chat->SetConfig("player-1");
  Join("room-1");
  // Queues a refusal for the next leave request.
  server.ScriptLeave({403, R"({"message":"Forbidden","status":403,"error":true})"});
  chat->UnsubscribeFromChannel("room-1");
  ASSERT_TRUE(WaitForLog("Unsubscribe Error: 403 Forbidden AccessDenied"));
  EXPECT_EQ(chat->channels(), Strings{"room-1"});
  EXPECT_EQ(chat->unSubscribingChannels(), Strings{"room-1"});
  // The failed leave kept the name in the leaving list, so this call is ignored and the server's
  // count stays at 1 even after 30 frames.
  chat->UnsubscribeFromChannel("room-1");
  StepFrames(30);
  EXPECT_EQ(server.leaveCalls().size(), 1u);
  // The channel is also still in channels(), so subscribing again only logs and does not clear the
  // leaving state.
  chat->SubscribeToChannel("room-1");
  EXPECT_TRUE(log.Contains("already subscribed."));
}

TEST_F(ChatConnectionTest, EachStatusCategoryHasItsLine) {
  struct Case {
    StatusCategory category;
    Strings lines;
  };
  // Six categories add a line of their own after the common one; the last four add nothing.
  // MalformedResponse is logged by the shorter word "Malformed".
  const std::vector<Case> cases = {
      {StatusCategory::Acknowledgment, {"subscribe callback", "Acknowledgment"}},
      {StatusCategory::Connected, {"subscribe callback", "Connected"}},
      {StatusCategory::Reconnected, {"subscribe callback", "Reconnected"}},
      {StatusCategory::Disconnected, {"subscribe callback", "Disconnected"}},
      {StatusCategory::BadRequest, {"subscribe callback", "BadRequest"}},
      {StatusCategory::MalformedResponse, {"subscribe callback", "Malformed"}},
      {StatusCategory::AccessDenied, {"subscribe callback"}},
      {StatusCategory::UnexpectedDisconnect, {"subscribe callback"}},
      {StatusCategory::Timeout, {"subscribe callback"}},
      {StatusCategory::Unknown, {"subscribe callback"}},
  };
  for (const auto& c : cases) {
    log.Clear();
    chat->OnSubscribeEvent(Status(c.category));
    EXPECT_EQ(log.texts(), c.lines) << sdk::StatusCategoryName(c.category);
  }
  log.Clear();
  // An event without a status still logs the common line and must not read the missing status.
  chat->OnSubscribeEvent({});
  EXPECT_EQ(log.texts(), Strings{"subscribe callback"});
}

TEST_F(ChatConnectionTest, ConnectedAppendsEveryTimeAndALeaveRemovesOneOccurrence) {
  chat->SetConfig("player-1");
  // The events are made by hand, so the server confirmed nothing here. Duplicates are kept both
  // within one event and across events: 2 + 1 = 3 entries.
  chat->OnSubscribeEvent(Status(StatusCategory::Connected, {"room-1", "room-1"}));
  chat->OnSubscribeEvent(Status(StatusCategory::Connected, {"room-1"}));
  EXPECT_EQ(chat->channels(), (Strings{"room-1", "room-1", "room-1"}));
  // One confirmed leave takes out one entry, 3 to 2, so the name remains in channels() afterwards.
  chat->UnsubscribeFromChannel("room-1");
  ASSERT_TRUE(StepUntil([&] { return chat->unSubscribingChannels().empty(); }));
  EXPECT_EQ(chat->channels(), (Strings{"room-1", "room-1"}));
}

TEST_F(ChatConnectionTest, TroubleOnTheServiceSideIsLoggedAndOutlived) {
  chat->SetConfig("player-1");
  Join("room-1");
  // A 200 answer that is not JSON is reported as malformed, and the client then recovers by
  // itself.
  server.ScriptSubscribe({200, "<html>not the service</html>"});
  ASSERT_TRUE(WaitForLog("Malformed"));
  ASSERT_TRUE(WaitForLog("Reconnected"));
  server.ScriptSubscribe({500, ""});
  ASSERT_TRUE(WaitForLog("Disconnected"));
  // The recovery from the malformed answer already logged this once, so the second occurrence is
  // the one that follows the 500.
  ASSERT_TRUE(WaitForLog("Reconnected", 2));
  server.Publish("room-1", R"("still here")");
  ASSERT_TRUE(StepUntil([&] { return !Received().empty(); }));
  EXPECT_EQ(Received(), Strings{R"("still here")"});

  // A refused subscribe leaves its channel requested. (The poll after the
  // message is held by the service first, so the refusal meets the new handshake.)
  ASSERT_TRUE(StepUntil([&] { return server.subscribeCalls().back().tt == server.currentTimetoken(); }));
  server.ScriptSubscribe({400, R"({"message":"Invalid channel","status":400,"error":true})"});
  chat->SubscribeToChannel("room-2");
  ASSERT_TRUE(WaitForLog("BadRequest"));
  EXPECT_EQ(chat->subscribingChannels(), Strings{"room-2"});
  // The refused channel is still in the requested list, so a further request only logs and does
  // not retry.
  chat->SubscribeToChannel("room-2");
  EXPECT_TRUE(log.Contains("subscribing"));
}

TEST_F(ChatConnectionTest, ASecondSetConfigMovesTheChannelsToTheNewClient) {
  chat->SetConfig("player-1");
  Join("room-1");
  // Confirmed channels go back to the requested list and are subscribed again by the new client,
  // so channels() is empty until that client connects.
  chat->SetConfig("player-2");
  EXPECT_TRUE(log.Contains("uuid = player-2"));
  EXPECT_TRUE(chat->channels().empty());
  EXPECT_EQ(chat->subscribingChannels(), Strings{"room-1"});
  ASSERT_TRUE(StepUntil([&] { return chat->channels() == Strings{"room-1"}; }));
  EXPECT_EQ(server.subscribeCalls().back().uuid, "player-2");
  server.Publish("room-1", "1");
  ASSERT_TRUE(StepUntil([&] { return !Received().empty(); }));
  // If the first client still listened, its copy of the message would turn up within these frames.
  StepFrames(60);
  EXPECT_EQ(Received(), Strings{"1"});  // the first client no longer delivers
  size_t first = 0;
  // Each comparison adds 0 or 1, giving the number of subscribe calls made as player-1. The same
  // count after 120 more frames shows that the old client has stopped polling.
  for (auto& call : server.subscribeCalls()) first += call.uuid == "player-1";
  StepFrames(120);
  size_t later = 0;
  for (auto& call : server.subscribeCalls()) later += call.uuid == "player-1";
  EXPECT_EQ(later, first);
}

TEST_F(ChatConnectionTest, DestroyingTheComponentStopsItsClient) {
  chat->SetConfig("player-1");
  Join("room-1");
  engine::Object::DestroyImmediate(chat->sceneObject());
  // Keeps the destructor from touching the component that has just been destroyed.
  chat = nullptr;
  const size_t calls = server.subscribeCalls().size();
  server.Publish("room-1", "1");
  StepFrames(120);
  EXPECT_TRUE(Received().empty());
  EXPECT_LE(server.subscribeCalls().size(), calls + 1);  // at most the poll already on its way
}

TEST_F(ChatConnectionTest, ScriptFace) {
  // Reaches the component as a script would, by object and class name, and replaces the fixture's
  // callback with one that sets the global `got`. A missing channel argument has to raise a Lua
  // error rather than reach the component as an empty name.
  Run(R"lua(
    local c = SceneObject.Find("Chat"):GetComponent("PubnubChatConnection")
    assert(c ~= nil and c.subscribeCallback ~= nil)
    c:SetConfig("player-9")
    c:SubscribeToChannel("room-9")
    got = nil
    c.subscribeCallback = function(text) got = text end
    expect_error(function() c:SubscribeToChannel() end, "bad argument")
  )lua");
  EXPECT_TRUE(log.Contains("uuid = player-9"));
  ASSERT_TRUE(StepUntil([&] { return chat->channels() == Strings{"room-9"}; }));
  server.Publish("room-9", R"({"n":9})");
  // `got` was set to nil above, so a string there means the new callback has run.
  ASSERT_TRUE(StepUntil([&] { return lua.GetGlobal("got").type() == lua::Value::Type::String; }));
  EXPECT_EQ(lua.GetGlobal("got").string(), R"({"n":9})");
  // Clearing the callback must read back as nil from Lua, and the leave started here has to
  // complete without one.
  Run(R"lua(
    local c = SceneObject.Find("Chat"):GetComponent("PubnubChatConnection")
    c:UnsubscribeFromChannel("room-9")
    c.subscribeCallback = nil
    assert(c.subscribeCallback == nil)
  )lua");
  ASSERT_TRUE(StepUntil([&] { return chat->channels().empty(); }));
}
