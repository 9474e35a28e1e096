// The push token: the dependency check, the token stored but never logged,
// its trip to the API server, and received messages.
#include "shell/services/firebase_manager.h"

#include <gtest/gtest.h>

#include "services_fixture.h"

using servicestest::kToken;
using servicestest::Sent;
using shell::FirebaseManager;

namespace {

class FirebaseManagerTest : public servicestest::ServicesTest {
 protected:
  // Registering here gives each test a manager to send through; a test that needs none resets the
  // facade itself.
  FirebaseManagerTest() { RegisterWebRequestManager(); }
  // Init, then the frames the check and the token take with no delay.
  void InitAndSettle() {
    FirebaseManager::Init();
    StepFrames(3);
  }
};

// kToken after escaping: "+" becomes %2b, "/" becomes %2f and "=" becomes %3d, in lower-case hex,
// while the hyphens stay. Left raw, those characters would be read as part of the parameter
// syntax.
constexpr const char* kTokenSent = "token=test-push-token%2ba%2fb%3d&GCM=1";

}  // namespace

TEST_F(FirebaseManagerTest, UnavailableDependenciesLogTheStatusAndNeverStoreAToken) {
  const std::pair<const char*, const char*> cases[] = {
      {"disabled", "UnavailableDisabled"},
      {"invalid", "UnavailableInvalid"},
      {"missing", "UnavailableMissing"},
      {"permission", "UnavailablePermission"},
      {"update_required", "UnavailableUpdateRequired"},
      {"updating", "UnavailableUpdating"},
      {"other", "UnavailableOther"},
  };
  for (auto [word, name] : cases) {
    SCOPED_TRACE(word);
    // Each row needs a fresh start: handlers and SDK state go here and the log on the next line,
    // because the comparison below is against the whole log.
    ForgetAll();
    log.Clear();
    Reconfigure({std::string("sdk.firebase_status=") + word});
    InitAndSettle();
    EXPECT_EQ(log.texts(),
              std::vector<std::string>{std::string("Could not resolve all Firebase dependencies: ") + name});
    EXPECT_EQ(log.entries().at(0).level, engine::LogLevel::Error);
    // The handlers are subscribed only after the check succeeds, so a failed check leaves none
    // behind.
    EXPECT_EQ(sdk::FirebaseMessaging::tokenHandlerCount(), 0u);
    EXPECT_FALSE(sdk::FirebaseApp::DefaultInstanceExists());
    EXPECT_EQ(FirebaseManager::tokenStr(), "");
    // A manager is registered here, so it is the empty token that stops this send.
    FirebaseManager::SendTokenToServer();
    EXPECT_TRUE(sent.empty());
  }
}

TEST_F(FirebaseManagerTest, TheTokenIsStoredWithAWarningThatLeavesItOut) {
  FirebaseManager::Init();
  EXPECT_FALSE(sdk::FirebaseApp::DefaultInstanceExists());  // the check answers in a later frame
  StepFrames(3);
  EXPECT_TRUE(sdk::FirebaseApp::DefaultInstanceExists());
  EXPECT_EQ(FirebaseManager::tokenStr(), kToken);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Warning);
  EXPECT_EQ(log.entries()[0].text, "Received Registration Token: ");
  ExpectNotLogged(kToken);
  // The full token would not match its own escaped form, so the plain prefix is searched for as
  // well.
  ExpectNotLogged("test-push-token");
}

TEST_F(FirebaseManagerTest, InitTwiceSubscribesOnce) {
  FirebaseManager::Init();
  // This second call comes before the first check has answered, so two calls overlap and must
  // still end in one subscription. A second handler would also log the token line twice.
  FirebaseManager::Init();
  StepFrames(3);
  EXPECT_EQ(sdk::FirebaseMessaging::tokenHandlerCount(), 1u);
  EXPECT_EQ(sdk::FirebaseMessaging::messageHandlerCount(), 1u);
  EXPECT_EQ(log.Count("Received Registration Token: "), 1u);
}

TEST_F(FirebaseManagerTest, TheTokenIsSentEscapedOnlyOnceOneIsThere) {
  FirebaseManager::SendTokenToServer();
  EXPECT_TRUE(sent.empty());
  InitAndSettle();
  FirebaseManager::SendTokenToServer();
  // One entry for two calls: the send made before the token arrived was dropped, not kept for
  // later.
  EXPECT_EQ(sent, (std::vector<Sent>{{"got_device_token", kTokenSent}}));
  ExpectNotLogged(kToken);
}

TEST_F(FirebaseManagerTest, WithoutAWebRequestManagerNothingIsSent) {
  // This undoes the registration made in the fixture's constructor.
  framework::Facade::Reset();  // a facade with no managers
  InitAndSettle();
  FirebaseManager::SendTokenToServer();
  EXPECT_TRUE(sent.empty());
}

TEST_F(FirebaseManagerTest, TheTokenArrivesAfterItsDelayOnTheEngineClock) {
  Reconfigure({"sdk.token_delay=2"});
  FirebaseManager::Init();
  Step(0.5f);  // the check answers; registration starts now
  // The delay counts from the answer at 0.5, so the token is due at 2.5. The loop looks at 0.5,
  // 1.0, 1.5 and 2.0, and its last step reaches 2.5.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(FirebaseManager::tokenStr(), "") << "at step " << i;
    Step(0.5f);
  }
  EXPECT_EQ(FirebaseManager::tokenStr(), kToken);
}

TEST_F(FirebaseManagerTest, NoTokenConfiguredMeansNoneArrives) {
  Reconfigure({"sdk.firebase_token="});
  InitAndSettle();
  // An undelayed token needs no more than the three frames already run; sixty more tell "never"
  // from "late".
  StepFrames(60);
  EXPECT_EQ(FirebaseManager::tokenStr(), "");
  FirebaseManager::SendTokenToServer();
  EXPECT_TRUE(sent.empty());
}

TEST_F(FirebaseManagerTest, ARefreshedTokenReplacesTheStoredOneForTheNextSend) {
  InitAndSettle();
  FirebaseManager::SendTokenToServer();
  sdk::FirebaseMessaging::SimulateTokenRefresh("second token");
  EXPECT_EQ(FirebaseManager::tokenStr(), kToken);  // delivered next frame
  Step();
  EXPECT_EQ(FirebaseManager::tokenStr(), "second token");
  FirebaseManager::SendTokenToServer();
  // Two entries for two explicit sends: the refresh replaces the stored token but sends nothing by
  // itself. The space goes out as %20, not as "+".
  EXPECT_EQ(sent,
            (std::vector<Sent>{{"got_device_token", kTokenSent}, {"got_device_token", "token=second%20token&GCM=1"}}));
  ExpectNotLogged("second token");
}

TEST_F(FirebaseManagerTest, MessagesLogTheirErrorAndEveryDataPairInOrder) {
  InitAndSettle();
  // Drops the token's own warning, so that the exact list below holds message lines only.
  log.Clear();
  // The third field is the error text. Empty, as here, it adds no line; filled, as in the next
  // message, its line comes before the data pairs.
  sdk::FirebaseMessaging::SimulateMessage({"sender", "m1", "", {{"title", "Hi"}, {"body", "Spin now"}}});
  sdk::FirebaseMessaging::SimulateMessage({"sender", "m2", "quota exceeded", {{"k", "v"}}});
  Step();
  // Key and value are joined by "value " with no space before it, so title and Hi give "titlevalue
  // Hi". Both messages arrive in the same frame, in the order they were simulated.
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "Received a new message : titlevalue Hi", "Received a new message : bodyvalue Spin now",
                             "Received a Error : quota exceeded", "Received a new message : kvalue v"}));
  // The error line is a warning too, unlike the failed dependency check, which logs an error.
  for (const auto& e : log.entries()) EXPECT_EQ(e.level, engine::LogLevel::Warning);
}

TEST_F(FirebaseManagerTest, AnUnknownStatusWordIsOneErrorAndTheDefaultAnswers) {
  Reconfigure({"sdk.firebase_status=maybe"});
  InitAndSettle();
  ASSERT_FALSE(log.entries().empty());
  EXPECT_EQ(log.entries()[0].level, engine::LogLevel::Error);
  // Only the setting's name is looked for, so the rest of the wording may change.
  EXPECT_NE(log.entries()[0].text.find("sdk.firebase_status"), std::string::npos) << log.entries()[0].text;
  // A stored token shows that the default status lets registration go ahead.
  EXPECT_EQ(FirebaseManager::tokenStr(), kToken);
}
