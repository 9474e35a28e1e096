#pragma once
// The platform profile from the shared test settings, a WebRequestManager
// registered under its name, and every SDK stand-in and service forgotten
// around each test (a fresh process). The API actions the services send are
// caught at the last step, before the request pipeline.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "framework/facade.h"
#include "sdk/firebase_messaging.h"
#include "sdk/main_thread.h"
#include "sdk/play_games.h"
#include "sdk/thinking_analytics.h"
#include "shell/boot/names.h"
#include "shell/net/web_request/web_request_manager.h"
#include "shell/services/firebase_manager.h"
#include "shell/services/service_actions.h"
#include "support/platform_fixture.h"

namespace servicestest {

// From the shared test settings (support/platform_fixture.cpp).
inline constexpr const char* kToken = "test-push-token+a/b=";
inline constexpr const char* kPlayerId = "g12345678901234567890";
inline constexpr const char* kUserName = "Test Player";
inline constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kDeviceId = "a1b2c3d4e5f60718293a4b5c6d7e8f90";

using Sent = std::pair<std::string, std::string>;  // (action, parameter text)

class ServicesTest : public testsupport::PlatformTest {
 protected:
  explicit ServicesTest(const std::vector<std::string>& overrides = {}) : PlatformTest(overrides) {
    ForgetAll();
    shell::SetServiceActionSender([this](shell::WebRequestManager&, const std::string& action,
                                         const std::string& params) { sent.emplace_back(action, params); });
  }
  ~ServicesTest() override {
    ForgetAll();
    shell::SetServiceActionSender(nullptr);
    framework::Facade::Reset();
  }

  static void ForgetAll() {
    shell::FirebaseManager::ResetForTests();
    sdk::FirebaseMessaging::Reset();
    sdk::PlayGamesPlatform::Reset();
    sdk::ThinkingAnalyticsAPI::Reset();
    sdk::DropPostedCalls();
  }

  shell::WebRequestManager* RegisterWebRequestManager() {
    if (!engine::SceneObject::Find("GameManager")) engine::SceneObject::Create("GameManager");
    return framework::Facade::Instance().AddManager<shell::WebRequestManager>(shell::ManagerName::Webrequest);
  }

  // No log line may carry `secret`.
  void ExpectNotLogged(const std::string& secret) const {
    for (const auto& line : log.texts()) EXPECT_EQ(line.find(secret), std::string::npos) << "logged: " << line;
  }

  size_t IndexOf(const std::string& text) const {
    auto texts = log.texts();
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == text) return i;
    return std::string::npos;
  }

  engine::LogCapture log;
  std::vector<Sent> sent;
};

}  // namespace servicestest
