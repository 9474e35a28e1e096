// The channel manager: subscription, login and heartbeat frames against a
// real TLS channel server, reading pushed messages, reconnection and a
// second channel, quitting.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "web_socket_fixture.h"

namespace {

using shell::WebSocketManager;
using wstest::WebSocketManagerTest;

// Thirteen digits, a hyphen, six digits.
bool IsSeq(std::string_view id) {
  // 13 + 1 + 6 = 20 characters. The length is tested first, so that reading index 13 stays inside
  // the text.
  if (id.size() != 20 || id[13] != '-') return false;
  for (size_t i = 0; i < id.size(); ++i)
    if (i != 13 && (id[i] < '0' || id[i] > '9')) return false;
  return true;
}

// The seq of a frame, or "" when the frame is not JSON with a well-formed one.
std::string SeqOf(const std::string& frame) {
  // With exceptions turned off, bad text gives a discarded value, which is not an object and so
  // falls out at the next test.
  const auto json = nlohmann::json::parse(frame, nullptr, false);
  // The order matters: reading a missing key of a constant JSON object is undefined, so contains()
  // has to come before the [] access.
  if (!json.is_object() || !json.contains("seq") || !json["seq"].is_string()) return {};
  const std::string seq = json["seq"];
  return IsSeq(seq) ? seq : std::string();
}

// The login frame byte for byte (values that need no escaping).
void ExpectLogin(const std::string& frame, const std::string& userId, const std::string& appId) {
  // The seq differs with every send, so it is taken from the frame and put into the expected text;
  // everything else is compared literally.
  const std::string seq = SeqOf(frame);
  // An ASSERT in a helper leaves the helper only; the calling test goes on.
  ASSERT_FALSE(seq.empty()) << frame;
  EXPECT_EQ(frame, R"({"seq":")" + seq + R"(","cmd":"login","data":{"userId":")" + userId + R"(","appId":")" + appId +
                       R"("}})");
}

// ---- frames and their parts ----------------------------------------------

TEST(WebSocketFramesTest, BuildsTheTwoClientFramesByteForByte) {
  // The frames are built from the arguments alone, so neither a manager nor a server is needed
  // here.
  EXPECT_EQ(WebSocketManager::LoginFrame("1767225600000-123456", "p42", "room-7"),
            R"({"seq":"1767225600000-123456","cmd":"login","data":{"userId":"p42","appId":"room-7"}})");
  EXPECT_EQ(WebSocketManager::HeartbeatFrame("1767225600000-999999"),
            R"({"seq":"1767225600000-999999","cmd":"heartbeat"})");
}

TEST(WebSocketFramesTest, EscapesWhatWouldBreakTheFrameAndNothingElse) {
  struct Case {
    const char* player;
    const char* channel;
    const char* userIdText;  // as it stands in the frame
    const char* appIdText;
  };
  // In the second case the channel id holds a quote, a brace and a "cmd" key. Unescaped, it would
  // end its string early and change the structure of the frame.
  const Case cases[] = {
      {"p\"42", "room", R"(p\"42)", "room"},
      {"p\\42", "a\"},\"cmd\":\"x", R"(p\\42)", R"(a\"},\"cmd\":\"x)"},
      {"line\nbreak\t", "\x01", R"(line\nbreak\t)", R"(\u0001)"},
      {"Zoë 字", "room/7:8", "Zoë 字", "room/7:8"},  // other characters stay as they are
  };
  for (const auto& c : cases) {
    const std::string frame = WebSocketManager::LoginFrame("1-100000", c.player, c.channel);
    EXPECT_EQ(frame, std::string(R"({"seq":"1-100000","cmd":"login","data":{"userId":")") + c.userIdText +
                         R"(","appId":")" + c.appIdText + R"("}})");
    // Reading the frame back must give the original values, and the three top-level keys show that
    // no value broke out of its string.
    const auto parsed = nlohmann::json::parse(frame);
    EXPECT_EQ(parsed["data"]["userId"], c.player);
    EXPECT_EQ(parsed["data"]["appId"], c.channel);
    EXPECT_EQ(parsed.size(), 3u);
  }
}

TEST(WebSocketFramesTest, StripsTwoQuotesFromEachEnd) {
  // Each end loses exactly two quotes or none, and only once: one quote on each side stays, and
  // three on each side leave one. The front goes first: of three quotes alone, two go and the last
  // is too short for another pair; of five, two go at each end and one is left.
  const std::pair<const char*, const char*> cases[] = {
      {R"(""room"")", "room"},
      {R"(""room)", "room"},
      {R"(room"")", "room"},
      {R"("room")", R"("room")"},
      {R"("")", ""},
      {R"(""")", R"(")"},
      {R"("""")", ""},
      {R"(""""")", R"(")"},
      {R"(ro""om)", R"(ro""om)"},
      {"", ""},
      {R"("""room""")", R"("room")"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(WebSocketManager::StripChannelQuotes(in), out) << in;
}

TEST_F(WebSocketManagerTest, SequenceIdsAreTheClockMillisecondsAndSixRandomDigits) {
  // With the clock standing still, the first 13 digits can be compared exactly.
  clock().SetUtcMillis(1767225600123);
  std::set<std::string> randoms;
  for (int i = 0; i < 2000; ++i) {
    const std::string id = WebSocketManager::SendId();
    // Checked first, because substr and stoi below throw on a text that is too short or has no
    // digits.
    ASSERT_TRUE(IsSeq(id)) << id;
    EXPECT_EQ(id.substr(0, 13), "1767225600123");
    const int random = std::stoi(id.substr(14));
    // Starting at 100000 keeps the number at six digits without leading zeros, which is what IsSeq
    // expects.
    EXPECT_GE(random, 100000);
    EXPECT_LE(random, 999999);
    randoms.insert(id.substr(14));
  }
  // There are 900,000 possible numbers, so 2,000 draws give about two repeats on average. The
  // bound of 1,500 leaves wide room for chance and still catches a number that is reused.
  EXPECT_GT(randoms.size(), 1500u);  // drawn afresh each time
}

// ---- reading pushed frames -----------------------------------------------

TEST_F(WebSocketManagerTest, HandsTheMsgTextOfWellShapedFramesToTheCallback) {
  AddManager();
  // The table is not reset between the cases, so the loop below compares it with a running total.
  Run("got = {} Managers.GetWebSocketManager().subscribeCallback = function(text) got[#got + 1] = text end");
  // Well-formed JSON with lists nested 100,000 deep. It is expected to be dropped quietly, like
  // text that is not JSON at all.
  std::string deep = R"({"response":{"data":{"msg":)" + std::string(100000, '[') + std::string(100000, ']') + "}}}";
  struct Case {
    std::string frame;
    const char* delivered;  // nullptr: the callback is not called
  };
  // Both "response" and "data" may be an object or a string that holds the JSON of one, in every
  // combination. A msg that is not a string is handed over as its JSON text with the keys in their
  // original order. An empty, null or missing msg calls nothing.
  const Case cases[] = {
      {R"({"response":{"data":{"msg":"hello"}}})", "hello"},
      {R"({"response":"{\"data\":{\"msg\":\"as string\"}}"})", "as string"},
      {R"({"response":{"data":"{\"msg\":\"data as string\"}"}})", "data as string"},
      {R"({"response":"{\"data\":\"{\\\"msg\\\":\\\"both\\\"}\"}"})", "both"},
      {R"({"id":1,"response":{"code":0,"data":{"x":1,"msg":"others ignored"}},"extra":[1,2]})", "others ignored"},
      {R"({"response":{"data":{"msg":42}}})", "42"},
      {R"({"response":{"data":{"msg":true}}})", "true"},
      {R"({"response":{"data":{"msg":{"b":1,"a":[1,"x"]}}}})", R"({"b":1,"a":[1,"x"]})"},
      {R"({"response":{"data":{"msg":"Zoë \u5b57 \n"}}})", "Zoë 字 \n"},
      {R"({"response":{"data":{"msg":""}}})", nullptr},
      {R"({"response":{"data":{"msg":null}}})", nullptr},
      {R"({"response":{"data":{"nomsg":1}}})", nullptr},
      {R"({"response":{"data":""}})", nullptr},
      {R"({"response":{"data":null}})", nullptr},
      {R"({"response":{"data":"not json"}})", nullptr},
      {R"({"response":{"data":[{"msg":"in a list"}]}})", nullptr},
      {R"({"response":{"nodata":1}})", nullptr},
      {R"({"response":"not json"})", nullptr},
      {R"({"response":5})", nullptr},
      {R"({"response":null})", nullptr},
      {R"({"other":{"data":{"msg":"x"}}})", nullptr},
      {R"(["response"])", nullptr},
      {"not json at all", nullptr},
      {R"({"response":{"data":{"msg":"cut)", nullptr},
      {"", nullptr},
      {deep, nullptr},
  };
  size_t expected = 0;
  for (const auto& c : cases) {
    log.Clear();
    // Called directly, so each case is finished when the call returns, without a server or a
    // frame.
    manager->OnMessage(std::vector<uint8_t>(c.frame.begin(), c.frame.end()));
    // A frame longer than a log value is cut in the line, with its length.
    const std::string logged = c.frame.size() <= 1024
                                   ? c.frame
                                   : c.frame.substr(0, 1024) + "... (" + std::to_string(c.frame.size()) + " bytes)";
    // The count in front is that of the whole frame even when the text is cut. The deep case has
    // 27 + 200,000 + 3 bytes, so its line shows the first 1,024 and ends in "... (200030 bytes)".
    EXPECT_TRUE(log.Contains("Received OnMessage! (" + std::to_string(c.frame.size()) + " bytes) " + logged))
        << c.frame.substr(0, 80);
    auto got = lua.Execute("return #got, got[#got]");
    ASSERT_TRUE(got);
    if (c.delivered) ++expected;
    // For a dropped frame the total must stay where it was, which shows that the callback was not
    // called even with an empty text.
    EXPECT_EQ(static_cast<size_t>((*got)[0].integer()), expected) << c.frame.substr(0, 80);
    if (c.delivered) {
      EXPECT_EQ((*got)[1].string(), c.delivered) << c.frame.substr(0, 80);
    }
    EXPECT_EQ(log.entries().size(), 1u) << luatest::Joined(log);  // nothing but the line above
  }
}

TEST_F(WebSocketManagerTest, DecodesTheBytesAsUtf8ReplacingWhatIsNot) {
  AddManager();
  // 0xff fits nowhere and gives one replacement character. 0xc3 0xa9 is a valid pair and stays.
  // 0xe2 0x82 is cut short by the "c" and gives two, and the encoded surrogate 0xed 0xa0 0x80
  // gives three: one for each bad byte.
  const std::vector<uint8_t> bytes = {'a', 0xff, 'b', 0xc3, 0xa9, 0xe2, 0x82, 'c', 0xed, 0xa0, 0x80};
  manager->OnMessage(bytes);
  // The expected text is split before "b" and "c" because they are hex digits and would be read as
  // part of the escape in front of them.
  EXPECT_TRUE(
      log.Contains("Received OnMessage! (11 bytes) a\xEF\xBF\xBD"
                   "b\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD"
                   "c"
                   "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"))
      << luatest::Joined(log);
}

TEST_F(WebSocketManagerTest, WithoutACallbackAMessageIsOnlyLogged) {
  AddManager();
  const std::string frame = R"({"response":{"data":{"msg":"hello"}}})";
  manager->OnMessage(std::vector<uint8_t>(frame.begin(), frame.end()));
  // As the last line of the log, it also shows that a missing callback brings no warning after it.
  EXPECT_EQ(log.texts().back(), "Received OnMessage! (37 bytes) " + frame);
}

// ---- settings --------------------------------------------------------------

TEST_F(WebSocketManagerTest, AMissingOrPlainAddressTurnsTheChannelOff) {
  struct Case {
    std::vector<std::string> overrides;
    const char* error;
  };
  const Case cases[] = {
      {{"channel.address="}, "test settings: required setting channel.address is empty; the channel is off"},
      {{"channel.address=ws://127.0.0.1:9/acc"},
       "test settings: setting channel.address: the address must start with wss://; the channel is off"},
      {{"channel.address=wss://127.0.0.1:9/acc\nHost: x"},
       "test settings: setting channel.address: the address holds white space or control characters; the channel is "
       "off"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // The settings have to change before AddManager, whose first frame starts the manager and
    // makes it read the address.
    Reconfigure(c.overrides);
    log.Clear();
    AddManager();
    EXPECT_TRUE(log.Contains(c.error)) << luatest::Joined(log);
    // With the channel off there is no client at all, so every later call has to cope with a null
    // pointer.
    EXPECT_EQ(manager->websocket, nullptr);
    // The scripts' calls still work; nothing goes anywhere.
    Run(R"(
      local m = Managers.GetWebSocketManager()
      m:loginReceived({player_id = "p1"})
      m:subscribeChannel("room")
    )");
    // Just over one heartbeat period, so a beat that falls due without a client is covered too.
    Wait(31);
    Run("Managers.GetWebSocketManager():unsubscribeChannel()");
    EXPECT_TRUE(log.Contains("unsubscribeFromChannel"));
    // AddManager uses an existing GameManager object, so it is removed, and the registry reset, to
    // give the next case a fresh manager.
    engine::Object::DestroyImmediate(engine::SceneObject::Find("GameManager"));
    framework::Facade::Reset();
  }
  // Counted over all three cases: the fixture's own server was not contacted once.
  EXPECT_EQ(server->Accepted(), 0);
}

TEST_F(WebSocketManagerTest, ASubscriptionBeforeTheFirstFrameConnectsWhenTheManagerStarts) {
  // Built by hand, because the fixture's AddManager runs a frame and would start the manager
  // before the subscription.
  engine::SceneObject::Create("GameManager");
  manager = framework::Facade::Instance().AddManager<WebSocketManager>(shell::ManagerName::WebSocket);
  manager->subscribeToChannel("room-7");
  // There is no client before the first frame; the manager keeps the channel and connects when it
  // starts.
  EXPECT_EQ(manager->websocket, nullptr);
  ASSERT_TRUE(PumpUntilLogged("Connection open!")) << luatest::Joined(log);
  // The server records the handshake after its answer went out: the client
  // may be told first.
  ASSERT_TRUE(server->WaitFor([&] { return server->HandshakeCount() >= 1; }));
  // Exactly one: the early subscription and the start must not each make a connection.
  EXPECT_EQ(server->HandshakeCount(), 1u);
}

// ---- against the server ------------------------------------------------

class ChannelTest : public WebSocketManagerTest {
 protected:
  ChannelTest() { AddManager(); }

  void LogIn(const std::string& playerId) {
    // The id is pasted into a Lua string in single quotes, so Lua escapes in it are decoded: p\"42
    // arrives as p"42.
    Run("Managers.GetWebSocketManager():loginReceived({player_id = '" + playerId + "', level = 3})");
  }
  void Subscribe(const std::string& channel) {
    // Here the Lua string has double quotes, so a channel id with quotes must be passed with each
    // one escaped.
    Run("Managers.GetWebSocketManager():subscribeChannel(\"" + channel + "\")");
  }
  // Subscribes and waits until the login frame (or the open, without a
  // player) has reached the server.
  void SubscribeAndOpen(const std::string& channel, size_t opens = 1) {
    // The count covers the whole test and not this call alone: a test that opens a second
    // connection passes 2.
    Subscribe(channel);
    ASSERT_TRUE(PumpUntilLogged("Connection open!", opens)) << luatest::Joined(log);
    ASSERT_TRUE(server->WaitFor([&] { return server->HandshakeCount() >= opens; }));
    // Without a player id an open sends no login, so waiting for one would fail.
    if (!manager->playerID.empty()) {
      ASSERT_TRUE(server->WaitFor([&] { return Logins().size() >= opens; }));
    }
  }
};

TEST_F(ChannelTest, LogsInOnOpenAndBeatsEveryThirtySeconds) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // Compares every line from the login on, so an extra line would fail as well. The login frame is
  // itself logged, right after "sendMessage".
  EXPECT_EQ(LinesFrom("======loginReceived"),
            (std::vector<std::string>{"======loginReceived", "subscribeToChannel", "Connection open!", "sendMessage",
                                      Logins().at(0)}));
  ExpectLogin(Logins().at(0), "p42", "room-7");
  EXPECT_EQ(server->Handshakes().at(0).target, "/acc");
  // The heartbeat of the subscription itself found the connection still being made.
  EXPECT_EQ(Heartbeats(), 0u);
  EXPECT_EQ(server->ReceivedCount(), 1u);

  // Waiting for the network moves the clock by a millisecond a frame, so this reaches the first
  // beat, due 30 seconds after the subscription.
  Wait(30);
  // Counts frames of every kind: the login and one heartbeat.
  ASSERT_TRUE(ServerGot(2));
  const std::string beat = server->Received().at(1);
  EXPECT_EQ(beat, R"({"seq":")" + SeqOf(beat) + R"(","cmd":"heartbeat"})");
  // Needed besides the comparison above: SeqOf gives "" for a malformed seq, so a frame with an
  // empty one would still have matched.
  EXPECT_FALSE(SeqOf(beat).empty()) << beat;
  // One second short of the next beat; the last second then brings it, which fixes the period at
  // 30 seconds from both sides.
  Wait(29);
  EXPECT_EQ(Heartbeats(), 1u);
  Wait(1);
  ASSERT_TRUE(ServerGot(3));
  EXPECT_EQ(Heartbeats(), 2u);
  EXPECT_EQ(Logins().size(), 1u);  // the login goes once per open
  EXPECT_EQ(server->HandshakeCount(), 1u);
}

TEST_F(ChannelTest, PushedMessagesReachTheScriptInOrderOnTheMainThread) {
  Run(R"(
    got = {}
    Managers.GetWebSocketManager().subscribeCallback = function(text) got[#got + 1] = text end
  )");
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // The three good messages stand between frames that deliver nothing: an empty msg, text that is
  // not JSON and lists nested 5,000 deep. None of them may stop the ones behind it.
  server->PushMany({R"({"response":{"data":{"msg":"one"}}})", R"({"response":{"data":{"msg":""}}})", "not json",
                    R"({"response":"{\"data\":{\"msg\":\"two\"}}"})",
                    "{\"response\":" + std::string(5000, '[') + std::string(5000, ']') + "}",
                    R"({"response":{"data":{"msg":{"n":3}}}})"});
  // The last frame pushed; once it is logged, the earlier ones have been handled too.
  ASSERT_TRUE(PumpUntilLogged(R"(Received OnMessage! (37 bytes) {"response":{"data":{"msg":{"n":3}}}})"))
      << luatest::Joined(log);
  Run(R"(assert(#got == 3 and got[1] == "one" and got[2] == "two" and got[3] == '{"n":3}', table.concat(got, "|")))");
  EXPECT_TRUE(log.Contains("Received OnMessage! (8 bytes) not json"));
  // Frames that cannot be read are skipped without closing the connection.
  EXPECT_EQ(manager->websocket->State(), sdk::WebSocketState::Open);
}

TEST_F(ChannelTest, AScriptErrorInTheCallbackIsLoggedAndLaterMessagesStillArrive) {
  Run(R"(
    got = {}
    Managers.GetWebSocketManager().subscribeCallback = function(text)
      got[#got + 1] = text
      if text == "bad" then error("callback broke") end
    end
  )");
  SubscribeAndOpen("room-7");
  server->PushMany({R"({"response":{"data":{"msg":"bad"}}})", R"({"response":{"data":{"msg":"good"}}})"});
  ASSERT_TRUE(Pump([&] { return log.ContainsSubstring("\"good\""); }));
  EXPECT_TRUE(log.ContainsSubstring("callback broke"));
  // Two entries, because the callback stores the text before it raises its error.
  Run(R"(assert(#got == 2 and got[2] == "good"))");
}

TEST_F(ChannelTest, AHugeFrameIsRefusedAndTheChannelComesBack) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // 2 << 20 is 2,097,152 bytes, twice the limit of 1,048,576 named in the log line below.
  server->Push(std::string(2 << 20, 'x'));
  ASSERT_TRUE(PumpUntilLogged("Connection close!")) << luatest::Joined(log);
  const std::string port = std::to_string(server->port());
  EXPECT_TRUE(log.Contains("WebSocket 127.0.0.1:" + port + ": read failed: a message is larger than 1048576 bytes"));
  // 1009 is the standard WebSocket close code for a message that is too big. The loss is handled
  // like any other, so the first wait is 1 second.
  EXPECT_TRUE(log.Contains("Channel connection lost (code 1009); connecting again in 1 s"));
  EXPECT_FALSE(log.ContainsSubstring("Received OnMessage!"));
  Wait(1);
  ASSERT_TRUE(PumpUntilLogged("Connection open!", 2));
  // The new connection logs in again by itself; the script does not have to subscribe a second
  // time.
  ASSERT_TRUE(server->WaitFor([&] { return Logins().size() == 2; }));
}

TEST_F(ChannelTest, WithoutALoginTheConnectionOpensAndOnlyBeats) {
  // No login result was given, so the helper waits for the handshake alone.
  SubscribeAndOpen("room-7");
  EXPECT_FALSE(log.Contains("sendMessage"));
  Wait(30);
  // The first frame the server gets is a heartbeat, since no login went before it.
  ASSERT_TRUE(ServerGot(1));
  Wait(30);
  ASSERT_TRUE(ServerGot(2));
  EXPECT_EQ(Heartbeats(), 2u);
  EXPECT_TRUE(Logins().empty());
}

TEST_F(ChannelTest, TheCurrentChannelAgainOnlyLogs) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  Subscribe("room-7");
  EXPECT_EQ(log.Count("subscribeToChannel"), 2u);
  Wait(30);
  ASSERT_TRUE(ServerGot(2));
  Wait(5);
  // A second schedule started by the repeated call would have added its own beat within these 35
  // seconds.
  EXPECT_EQ(Heartbeats(), 1u);  // one schedule
  EXPECT_EQ(server->HandshakeCount(), 1u);
  EXPECT_EQ(Logins().size(), 1u);
}

TEST_F(ChannelTest, AQuotedChannelIdLogsInWithoutItsQuotes) {
  LogIn("p42");
  // After the Lua escapes are decoded, the id has two quotes at each end, which StripChannelQuotes
  // removes.
  SubscribeAndOpen(R"(\"\"room-7\"\")");
  ExpectLogin(Logins().at(0), "p42", "room-7");
  // The stripped form is the one that is kept.
  EXPECT_EQ(manager->curChannel, "room-7");
}

TEST_F(ChannelTest, APlayerIdWithAQuoteStillMakesAFrameOfJson) {
  LogIn(R"(p\"42)");
  SubscribeAndOpen("room-7");
  const auto login = nlohmann::json::parse(Logins().at(0));
  // Lua has already turned the escaped quote into a plain one; the frame escapes it again, and
  // parsing gives it back.
  EXPECT_EQ(login["data"]["userId"], "p\"42");
  EXPECT_EQ(login["data"]["appId"], "room-7");
}

TEST_F(ChannelTest, ASecondChannelClosesTheFirstConnectionAndKeepsOneSchedule) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // Puts the switch in the middle of a heartbeat period, so that beats of the old and the new
  // schedule would fall at different times.
  Wait(15);
  Subscribe("room-8");
  ASSERT_TRUE(PumpUntilLogged("Connection open!", 2)) << luatest::Joined(log);
  ASSERT_TRUE(server->WaitFor([&] { return Logins().size() == 2; }));
  // 1000 is the code for a normal closure: the client said goodbye to the first connection and did
  // not just drop it.
  EXPECT_EQ(server->ClientCloseCodes(), (std::vector<int>{1000}));
  EXPECT_EQ(server->HandshakeCount(), 2u);
  EXPECT_EQ(server->OpenConnections(), 1);
  ExpectLogin(Logins().at(0), "p42", "room-7");
  ExpectLogin(Logins().at(1), "p42", "room-8");
  // A close the manager asked for is not treated as a loss, so no reconnection is announced.
  EXPECT_FALSE(log.ContainsSubstring("Channel connection lost"));
  // The new schedule beats 30 seconds after the switch; the old one (due
  // 15 seconds after it) is gone.
  Wait(29);
  EXPECT_EQ(Heartbeats(), 0u);
  Wait(1);
  // Two logins and one heartbeat make three frames; the next beat makes four.
  ASSERT_TRUE(ServerGot(3));
  Wait(30);
  ASSERT_TRUE(ServerGot(4));
  Wait(5);
  EXPECT_EQ(Heartbeats(), 2u);
}

TEST_F(ChannelTest, ASecondChannelWhileTheFirstIsStillConnectingWaitsForIt) {
  LogIn("p42");
  server->SetStall(true);
  Subscribe("room-7");
  // The server has accepted the connection but holds back the handshake, so the second
  // subscription below surely meets a client that is still connecting.
  ASSERT_TRUE(server->WaitFor([&] { return server->Accepted() == 1; }));
  server->SetStall(false);
  Subscribe("room-8");
  ASSERT_TRUE(PumpUntilLogged("Connection open!")) << luatest::Joined(log);
  // Just one login, and for the second channel: the first attempt ends in the single close event
  // counted below without logging in.
  ASSERT_TRUE(server->WaitFor([&] { return Logins().size() == 1; }));
  ExpectLogin(Logins().at(0), "p42", "room-8");
  EXPECT_EQ(log.Count("Connection close!"), 1u);
}

TEST_F(ChannelTest, UnsubscribingClosesAndStopsTheHeartbeat) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  Run("Managers.GetWebSocketManager():unsubscribeChannel()");
  // Cleared within the call, before the close has finished.
  EXPECT_EQ(manager->curChannel, "");
  ASSERT_TRUE(PumpUntilLogged("Connection close!"));
  // The complete tail of the log: the close that was asked for adds its own event and nothing
  // else.
  EXPECT_EQ(LinesFrom("unsubscribeFromChannel"),
            (std::vector<std::string>{"unsubscribeFromChannel", "Connection close!"}));
  ASSERT_TRUE(server->WaitFor([&] { return server->ClientCloseCodes().size() == 1; }));
  EXPECT_EQ(server->ClientCloseCodes().front(), 1000);
  // Long enough for three heartbeats, and for a reconnection if one had been planned.
  Wait(95);
  EXPECT_EQ(server->ReceivedCount(), 1u);  // the login only
  EXPECT_EQ(server->HandshakeCount(), 1u);
  EXPECT_FALSE(log.ContainsSubstring("Channel connection lost"));

  // A later subscription starts afresh on the same client.
  SubscribeAndOpen("room-9", 2);
  EXPECT_EQ(server->HandshakeCount(), 2u);
}

TEST_F(ChannelTest, ALostConnectionComesBackWithGrowingWaits) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // Codes from 4000 to 4999 are left to applications; this one must turn up unchanged in the log
  // line.
  server->CloseAll(4001);
  ASSERT_TRUE(PumpUntilLogged("Connection close!"));
  EXPECT_TRUE(log.Contains("Channel connection lost (code 4001); connecting again in 1 s"));
  Wait(1);
  ASSERT_TRUE(PumpUntilLogged("Connection open!", 2));
  ASSERT_TRUE(server->WaitFor([&] { return Logins().size() == 2; }));  // logged in again

  // The server goes away: every attempt fails and the waits go on doubling
  // up to 30 s (the connection in between held for less than a heartbeat
  // period, so the count did not start again).
  const std::string port = std::to_string(server->port());
  // The port is copied above because the server object is gone after this line.
  server.reset();
  // The 1-second wait was used up by the first loss, so the doubling goes on at 2. After 16 would
  // come 32, which is cut to 30 and stays there.
  const char* waits[] = {"2", "4", "8", "16", "30", "30"};
  for (size_t i = 0; i < std::size(waits); ++i) {
    const std::string line = std::string("Channel connection lost (code 1006); connecting again in ") + waits[i] + " s";
    // The last two waits give the same line, so the text alone could match the older one. The
    // count of closes tells them apart: one for code 4001, one for the server going away, then one
    // more for each failed attempt.
    ASSERT_TRUE(Pump([&] { return log.Contains(line) && log.Count("Connection close!") >= 2 + i; }))
        << line << "\n"
        << luatest::Joined(log);
    Wait(std::stof(waits[i]));
  }
  EXPECT_TRUE(log.Contains("WebSocket 127.0.0.1:" + port + ": connect failed: Connection refused"));
}

TEST_F(ChannelTest, TheHeartbeatScheduleSurvivesReconnectionsOnce) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // 10 seconds here, 1 for the reconnection and 19 after it add up to the 30 after which the first
  // beat is due.
  Wait(10);
  server->DropAll();
  ASSERT_TRUE(PumpUntilLogged("Connection close!"));
  Wait(1);
  ASSERT_TRUE(PumpUntilLogged("Connection open!", 2));
  ASSERT_TRUE(server->WaitFor([&] { return Logins().size() == 2; }));
  Wait(19);
  // Two logins and one beat. The schedule runs from the subscription; had the reconnection
  // restarted it, the beat would not be due yet.
  ASSERT_TRUE(ServerGot(3));  // 30 s after the subscription
  Wait(29);
  // A second schedule started by the reopened connection would have added a beat by now.
  EXPECT_EQ(Heartbeats(), 1u);
  Wait(1);
  ASSERT_TRUE(ServerGot(4));
  EXPECT_EQ(Heartbeats(), 2u);
}

TEST_F(ChannelTest, QuittingClosesTheConnectionWithoutComingBack) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  player().Shutdown();
  ASSERT_TRUE(server->WaitFor([&] { return server->ClientCloseCodes().size() == 1; }));
  EXPECT_EQ(server->ClientCloseCodes().front(), 1000);
  // Still the first handshake: quitting closes the connection like an unsubscription and does not
  // lead to a reconnection.
  EXPECT_EQ(server->HandshakeCount(), 1u);
  EXPECT_FALSE(log.ContainsSubstring("Channel connection lost"));
}

TEST_F(ChannelTest, QuittingAwaitsTheCloseAndLogsIt) {
  LogIn("p42");
  SubscribeAndOpen("room-7");
  // Emptied so that the whole log can be compared after the quit.
  log.Clear();
  player().Shutdown();  // no frame runs after the quit
  // The close was awaited inside the quit: its event is delivered and logged.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Connection close!"});
  // The server notes the close code on its own side, possibly a little after the client has
  // finished, so this waits for it.
  ASSERT_TRUE(server->WaitFor([&] { return server->ClientCloseCodes().size() == 1; }));
  EXPECT_EQ(server->ClientCloseCodes().front(), 1000);
}

TEST_F(ChannelTest, AnUntrustedServerIsAnErrorAndAClose) {
  // Takes back the development CA that the fixture had installed, so the server's certificate no
  // longer verifies.
  engine::WebRequest::SetExtraCaFile("");
  LogIn("p42");
  Subscribe("room-7");
  ASSERT_TRUE(PumpUntilLogged("Connection close!")) << luatest::Joined(log);
  EXPECT_TRUE(log.ContainsSubstring("TLS handshake failed: certificate verify failed"));
  // The client fails during the TLS handshake, before the WebSocket one. So there is a close
  // without an open, and the server counts no handshake.
  EXPECT_FALSE(log.Contains("Connection open!"));
  EXPECT_EQ(server->HandshakeCount(), 0u);
}

}  // namespace
