// The scripts' view of the services: GooglePlayManager as a global table
// and the analytics manager through Managers.GetTAManager().
#include <gtest/gtest.h>

#include "framework/framework_lua.h"
#include "lua/engine_view/engine_view.h"
#include "lua/lua_test.h"
#include "services_fixture.h"
#include "shell/bindings.h"
#include "shell/install.h"
#include "shell/services/thinking_analytics_manager.h"

namespace {

// Runs Lua snippets in one state that has the engine view, the framework and the shell bound into
// it. Results are checked twice: by asserts inside the script, and in C++ through the captured
// log, the opened screens and the requests in `sent`. Each Run is a chunk of its own, so values
// pass from one to the next in globals such as `answer`. A sign-in is answered in a later Step, so
// the tests ask, step and then check.
class ServicesLuaTest : public servicestest::ServicesTest {
 protected:
  ServicesLuaTest() {
    shell::RegisterShellComponents();  // the classes are made from the registered types
    lua::OpenEngineView(lua);
    framework::BindFramework(lua);
    shell::BindShell(lua);
    lua.DoString(luatest::kHelpers, "helpers");
    RegisterWebRequestManager();
  }
  // ASSERT_TRUE in a void helper returns from Run alone: after a script error the test is marked
  // failed, but its body goes on.
  void Run(std::string_view code) { ASSERT_TRUE(lua.DoString(code, "test")) << luatest::Joined(log); }

  lua::State lua;  // after the fixture's log capture: closes first
};

}  // namespace

TEST_F(ServicesLuaTest, ScriptsSignInWithACallbackAndOpenTheScreens) {
  Run(R"lua(
    assert(GooglePlayManager.Authenticated() == false)
    assert(GooglePlayManager.PlayerId() == nil)
    GooglePlayManager.Init()
    GooglePlayManager.Authenticating(function(ok, hash) answer = {ok = ok, hash = hash} end)
    assert(answer == nil)
  )lua");
  EXPECT_TRUE(log.Contains("not login"));
  Step();
  Run(R"lua(
    assert(answer.ok == true)
    assert(#answer.hash == 73 and answer.hash:sub(1, 1) == "<")
    assert(GooglePlayManager.Authenticated())
    assert(GooglePlayManager.PlayerId() == answer.hash)
    GooglePlayManager.ShowLeaderboard("")
    GooglePlayManager.ShowLeaderboard("lb_weekly")
    GooglePlayManager.ShowAchievements()
    GooglePlayManager.Logout()
    assert(GooglePlayManager.Authenticated())   -- Logout does nothing
  )lua");
  // The empty id opens the list of leaderboards, a given id opens that one; the screens are listed
  // in the order of the calls.
  EXPECT_EQ(sdk::PlayGamesPlatform::shownScreens(),
            (std::vector<std::string>{"leaderboards", "leaderboard:lb_weekly", "achievements"}));
  // The whole exchange sends one request; after a failed sign-in `sent` stays empty.
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(ServicesLuaTest, AFailedSignInStillCallsTheScriptBack) {
  // Must come before Login, whose own attempt is already meant to fail.
  Reconfigure({"sdk.play_games_sign_in=failure"});
  Run(R"lua(
    GooglePlayManager.Login()
    GooglePlayManager.Authenticating(function(ok, hash) answer = {ok = ok, hash = hash} end)
  )lua");
  Step();
  Run(R"lua(
    assert(answer.ok == false and #answer.hash == 73)
    assert(not GooglePlayManager.Authenticated())
  )lua");
  EXPECT_EQ(log.Count("Authentication failed"), 2u);  // Login's own attempt and the script's
  // The callback may be left out; this attempt brings the failures from 2 to 3.
  Run("GooglePlayManager.Authenticating()");
  Step();
  EXPECT_EQ(log.Count("Authentication failed"), 3u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(ServicesLuaTest, ScriptsRecordLoginAndLogoutThroughTheAnalyticsManager) {
  framework::Facade::Instance().AddManager<shell::ThinkingAnalyticsManager>(shell::ManagerName::ThinkingAnalytics);
  Step();
  Run(R"lua(
    local ta = Managers.GetTAManager()
    assert(ta.APP_ID == "0123456789abcdef0123456789abcdef")
    assert(ta.SERVER_URL == "https://127.0.0.1:9/analytics")
    assert(ta.taObj.name == "ThinkingAnalytics")
    expect_error(function() ta.APP_ID = "x" end, "read-only")
    ta:TA_Login("player-7", 3)
    ta:TA_Logout()
    ta:TA_DeviceActivate()
  )lua");
  EXPECT_TRUE(log.Contains("TA login"));
  EXPECT_TRUE(log.Contains("TA logout"));
  const auto lines = sdk::ThinkingAnalyticsAPI::RecordedEvents();
  ASSERT_FALSE(lines.empty());
  // Logout is still the last event although TA_DeviceActivate was called after it: set-up had
  // already recorded this device's activation.
  EXPECT_NE(lines.back().find("\"event\":\"logout\""), std::string::npos) << lines.back();
  EXPECT_NE(lines.back().find("\"account_id\":\"player-7\""), std::string::npos) << lines.back();
}
