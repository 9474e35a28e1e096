// The scripts' view of the channel manager: Managers.GetWebSocketManager(),
// the login result, the callback property and bad arguments.
#include <gtest/gtest.h>

#include "web_socket_fixture.h"

namespace {

using wstest::WebSocketManagerTest;

// Runs Lua snippets against the channel manager and checks the result on the C++ object, in the
// log and, in the last test, at a live server. The constructor adds the manager and runs one
// frame, so each snippet can fetch it at once through Managers.GetWebSocketManager(). A Lua
// assertion that fails makes Run fail, which reports the captured log.
class WebSocketLuaTest : public WebSocketManagerTest {
 protected:
  WebSocketLuaTest() { AddManager(); }
};

TEST_F(WebSocketLuaTest, TheLoginResultGivesThePlayerId) {
  struct Case {
    const char* call;
    const char* playerId;  // afterwards
    std::vector<std::string> lines;
  };
  // The cases share one manager and run in order, so each starts with the id the last one left:
  // nil or no argument keeps "p42", and a table without player_id keeps "12345". A numeric id is
  // stored as text.
  const Case cases[] = {
      {"m:loginReceived({player_id = 'p42', level = 3})", "p42", {"======loginReceived"}},
      {"m:loginReceived(nil)", "p42", {"======loginReceived"}},
      {"m:loginReceived()", "p42", {"======loginReceived"}},
      {"m:loginReceived({player_id = 12345})", "12345", {"======loginReceived"}},
      {"m:loginReceived({name = 'x'})",
       "12345",
       {"======loginReceived", "loginReceived: the login result has no player_id"}},
  };
  for (const auto& c : cases) {
    log.Clear();
    Run(std::string("local m = Managers.GetWebSocketManager() ") + c.call);
    EXPECT_EQ(manager->playerID, c.playerId) << c.call;
    EXPECT_EQ(log.texts(), c.lines) << c.call;
  }
}

TEST_F(WebSocketLuaTest, TheCallbackIsAReadableAndWritableProperty) {
  // The refused assignment of 5 must leave the old function in place. Using rawequal shows that
  // the property gives back the same function and not a wrapper.
  Run(R"(
    local m = Managers.GetWebSocketManager()
    assert(m.subscribeCallback == nil)
    local f = function(text) end
    m.subscribeCallback = f
    assert(rawequal(m.subscribeCallback, f))
    expect_error(function() m.subscribeCallback = 5 end, "function expected")
    assert(rawequal(m.subscribeCallback, f))
    m.subscribeCallback = nil
    assert(m.subscribeCallback == nil)
  )");
  EXPECT_FALSE(manager->subscribeCallback.valid());
}

TEST_F(WebSocketLuaTest, SubscribingNeedsAChannelIdAndUnsubscribingNothing) {
  Run(R"(
    local m = Managers.GetWebSocketManager()
    expect_error(function() m:subscribeChannel() end, "string expected")
    expect_error(function() m:subscribeChannel({}) end, "string expected")
    m:unsubscribeChannel()   -- nothing current: only the log line and a close of a closed client
  )");
  // The refused calls raise their error before the manager logs a subscription, so the unsubscribe
  // line is the only trace.
  EXPECT_EQ(log.Count("unsubscribeFromChannel"), 1u);
  EXPECT_FALSE(log.Contains("subscribeToChannel"));
  // Gives a close event one frame to arrive, if there were one.
  Step();
  EXPECT_FALSE(log.Contains("Connection close!"));
}

TEST_F(WebSocketLuaTest, AScriptSubscribesAndReceivesItsMessages) {
  Run(R"(
    local m = Managers.GetWebSocketManager()
    got = {}
    m.subscribeCallback = function(text) got[#got + 1] = text end
    m:loginReceived({player_id = "p42"})
    m:subscribeChannel("room-7")
  )");
  ASSERT_TRUE(PumpUntilLogged("Connection open!")) << luatest::Joined(log);
  // The one frame is the login, sent because a player id was set before the connection opened.
  ASSERT_TRUE(server->WaitFor([&] { return server->ReceivedCount() == 1; }));
  server->Push(R"({"response":{"data":{"msg":"jackpot"}}})");
  ASSERT_TRUE(Pump([&] { return log.ContainsSubstring("jackpot"); }));
  // No further frame is needed: the line is logged and the callback called in the same OnMessage.
  Run(R"(assert(#got == 1 and got[1] == "jackpot"))");
  Run("Managers.GetWebSocketManager():unsubscribeChannel()");
  ASSERT_TRUE(PumpUntilLogged("Connection close!"));
}

}  // namespace
