// Game-services sign-in: the account report to the API server, the
// callback in both outcomes, and the calls that need a signed-in user.
#include "shell/services/google_play_manager.h"

#include <gtest/gtest.h>

#include <optional>

#include "services_fixture.h"

using sdk::PlayGamesPlatform;
using servicestest::kPlayerId;
using servicestest::Sent;
using shell::GooglePlayManager;

namespace {

// Util.userIdHash of the test player id and of "" (what the platform
// reports after a failed sign-in).
constexpr const char* kPlayerHash = "<0f448d66 c8dd5993 129041a0 ec929af4 67c300a7 dbff78c2 5bfdf980 ce061ec2>";
constexpr const char* kEmptyHash = "<e3b0c442 98fc1c14 9afbf4c8 996fb924 27ae41e4 649b934c a495991b 7852b855>";
// kPlayerHash as a parameter: "<" becomes %3c, each space %20 and ">" %3e. Change the two
// together.
constexpr const char* kHashSent =
    "game_kit_hash=%3c0f448d66%20c8dd5993%20129041a0%20ec929af4%2067c300a7%20dbff78c2%205bfdf980%20ce061ec2%3e";

class GooglePlayManagerTest : public servicestest::ServicesTest {
 protected:
  GooglePlayManagerTest() { RegisterWebRequestManager(); }

  struct Answer {
    bool success;
    std::string uname;
  };
  // A list, not just the last answer, so that a callback that runs twice or not at all shows up in
  // the size.
  std::vector<Answer> answers;
  GooglePlayManager::GPDelegate Recorder() {
    return [this](bool success, const std::string& uname) { answers.push_back({success, uname}); };
  }
  // Login only starts the sign-in and the step delivers its answer. The log and the sent actions
  // are then emptied, so a test sees only what its own calls add.
  void SignIn() {
    GooglePlayManager::Login();
    Step();
    ASSERT_TRUE(GooglePlayManager::Authenticated());
    log.Clear();
    sent.clear();
  }
};

}  // namespace

TEST_F(GooglePlayManagerTest, LoginActivatesSignsInAndReportsTheAccount) {
  GooglePlayManager::Login();
  EXPECT_TRUE(PlayGamesPlatform::activated());
  EXPECT_FALSE(GooglePlayManager::Authenticated());  // the platform answers in a later frame
  EXPECT_TRUE(sent.empty());
  Step();
  EXPECT_TRUE(GooglePlayManager::Authenticated());
  // The log line carries the raw player id and name, while the server and PlayerId() get only the
  // hash.
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Authentication success : g12345678901234567890,Test Player"});
  EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Info);
  EXPECT_EQ(sent, (std::vector<Sent>{{"logged_into_game_kit", kHashSent}}));
  EXPECT_EQ(GooglePlayManager::PlayerId(), std::optional<std::string>(kPlayerHash));
}

TEST_F(GooglePlayManagerTest, TheCallbackGetsTheOutcomeAndTheAccountHash) {
  struct Case {
    const char* outcome;
    bool success;
    const char* hash;
    const char* line;
    engine::LogLevel level;
    size_t sends;
  } cases[] = {
      {"success", true, kPlayerHash, "Authentication success : g12345678901234567890,Test Player",
       engine::LogLevel::Info, 1},
      {"failure", false, kEmptyHash, "Authentication failed", engine::LogLevel::Error, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    // Signs out the user left by the success row; otherwise the failure row would start with
    // someone already signed in.
    ForgetAll();
    log.Clear();
    sent.clear();
    answers.clear();
    Reconfigure({std::string("sdk.play_games_sign_in=") + c.outcome});
    GooglePlayManager::Authenticating(Recorder());
    // The callback must not run inside the call itself, only from a later frame.
    EXPECT_TRUE(answers.empty());
    // One frame is enough for the answer; the second would reveal a repeated callback.
    StepFrames(2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].success, c.success);
    // After a failure the callback still gets a hash, that of the empty id, and not an empty
    // string. Callers must go by the success flag.
    EXPECT_EQ(answers[0].uname, c.hash);
    EXPECT_EQ(log.texts(), std::vector<std::string>{c.line});
    EXPECT_EQ(log.entries()[0].level, c.level);
    EXPECT_EQ(sent.size(), c.sends);
    EXPECT_EQ(GooglePlayManager::Authenticated(), c.success);
  }
}

TEST_F(GooglePlayManagerTest, ASignedInUserIsNotSignedInAgainByLogin) {
  SignIn();
  // A new sign-in would log another success line and send a second report, so both lists staying
  // empty shows that none was started.
  GooglePlayManager::Login();
  StepFrames(2);
  EXPECT_TRUE(log.texts().empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(GooglePlayManagerTest, InitOnlyActivates) {
  GooglePlayManager::Init();
  // Login gets its answer within one frame, so two are enough to show that Init asked for no
  // sign-in.
  StepFrames(2);
  EXPECT_TRUE(PlayGamesPlatform::activated());
  EXPECT_FALSE(GooglePlayManager::Authenticated());
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(log.texts().empty());
}

TEST_F(GooglePlayManagerTest, SignedOutCallsSayNotLoginAndShowNothing) {
  GooglePlayManager::ShowLeaderboard("");
  GooglePlayManager::ShowLeaderboard("lb_weekly");
  GooglePlayManager::ShowAchievements();
  EXPECT_EQ(GooglePlayManager::PlayerId(), std::nullopt);
  // Four lines for four calls: two leaderboards, the achievements and PlayerId(), which logs as
  // well as returning nullopt.
  EXPECT_EQ(log.texts(), (std::vector<std::string>(4, "not login")));
  EXPECT_TRUE(PlayGamesPlatform::shownScreens().empty());
}

TEST_F(GooglePlayManagerTest, SignedInTheScreensOpen) {
  SignIn();
  GooglePlayManager::ShowLeaderboard("");
  GooglePlayManager::ShowLeaderboard("lb_weekly");
  GooglePlayManager::ShowAchievements();
  // An empty id opens the list of all leaderboards, while any other id is appended after
  // "leaderboard:". The screens are recorded in call order.
  EXPECT_EQ(PlayGamesPlatform::shownScreens(),
            (std::vector<std::string>{"leaderboards", "leaderboard:lb_weekly", "achievements"}));
  EXPECT_FALSE(log.Contains("not login"));
  EXPECT_TRUE(log.Contains("Play Games: showing all leaderboards"));
}

TEST_F(GooglePlayManagerTest, WithoutAWebRequestManagerTheCallbackStillRuns) {
  // With the manager gone only the report to the server is lost; the sign-in and its callback do
  // not depend on it.
  framework::Facade::Reset();
  GooglePlayManager::Authenticating(Recorder());
  Step();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].success);
  EXPECT_TRUE(sent.empty());
}

TEST_F(GooglePlayManagerTest, TheSettingsNameThePlayer) {
  Reconfigure({"sdk.play_games_player_id=g1", "sdk.play_games_user_name=Ann"});
  GooglePlayManager::Login();
  Step();
  EXPECT_TRUE(log.Contains("Authentication success : g1,Ann"));
  // The platform keeps the raw id from the settings; hashing happens in GooglePlayManager.
  EXPECT_EQ(PlayGamesPlatform::localUserId(), "g1");
  // The hash follows the configured id, so g1 must not give the hash of the default test player.
  EXPECT_NE(GooglePlayManager::PlayerId(), std::optional<std::string>(kPlayerHash));
}
