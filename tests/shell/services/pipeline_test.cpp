// The services' API actions through the real request pipeline: the post
// string the WebRequestManager signs and sends, and a push token that no
// log line carries on the way.
#include <gtest/gtest.h>

#include "services_fixture.h"
#include "shell/i18n/localization_system.h"
#include "shell/net/vh_const.h"
#include "shell/services/google_play_manager.h"

using shell::FirebaseManager;
using shell::GooglePlayManager;

namespace {

class ServicesPipelineTest : public servicestest::ServicesTest {
 protected:
  ServicesPipelineTest() {
    Forget();
    shell::SetServiceActionSender(nullptr);
    manager = RegisterWebRequestManager();
  }
  ~ServicesPipelineTest() override {
    if (manager) manager->Clear();  // nothing answers on the test address
    Forget();
  }
  static void Forget() {
    shell::VHConst::Reset();
    shell::LocalizationSystem::ResetForTests();
  }

  shell::WebRequestManager* manager = nullptr;
};

}  // namespace

TEST_F(ServicesPipelineTest, TheTokenGoesOutInThePostStringAndNeverIntoTheLog) {
  FirebaseManager::Init();
  StepFrames(3);
  FirebaseManager::SendTokenToServer();
  EXPECT_EQ(manager->lastAction, "got_device_token");
  EXPECT_EQ(manager->lastParam, "action=got_device_token&token=test-push-token%2ba%2fb%3d&GCM=1");
  EXPECT_EQ(manager->CurrentRequestList().size(), 1u);
  ExpectNotLogged(servicestest::kToken);
  ExpectNotLogged("test-push-token");
}

TEST_F(ServicesPipelineTest, TheSignInReportGoesOutWithTheEscapedAccountHash) {
  GooglePlayManager::Login();
  Step();
  EXPECT_EQ(manager->lastAction, "logged_into_game_kit");
  EXPECT_EQ(manager->lastParam,
            "action=logged_into_game_kit&game_kit_hash=%3c0f448d66%20c8dd5993%20129041a0%20ec929af4%2067c300a7"
            "%20dbff78c2%205bfdf980%20ce061ec2%3e");
  EXPECT_EQ(manager->CurrentRequestList().size(), 1u);
}

TEST_F(ServicesPipelineTest, ARequestThatCannotBeBuiltIsOneErrorAndTheFrameGoesOn) {
  // An API address that is not https is refused by the pipeline; the
  // sign-in answer runs inside the frame loop, which must not see it.
  Reconfigure({"servers.prod_url=http://127.0.0.1:9/vesperhold"});
  Forget();
  bool called = false;
  GooglePlayManager::Authenticating([&](bool, const std::string&) { called = true; });
  Step();
  EXPECT_TRUE(called);
  EXPECT_TRUE(manager->CurrentRequestList().empty());
  EXPECT_TRUE(log.ContainsSubstring("logged_into_game_kit was not sent: "));
}
