#pragma once
// The platform profile from the shared test settings, with VHConst and the
// localization system forgotten around every test so each one reads the
// settings it configured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "shell/i18n/localization_system.h"
#include "shell/net/vh_const.h"
#include "support/platform_fixture.h"

namespace identitytest {

// The shared test settings' secrets (support/platform_fixture.cpp).
inline constexpr const char* kKeychainKey = "test-keychain-key-0123456789abcd";
inline constexpr const char* kProdUrl = "https://127.0.0.1:9/vesperhold";

class IdentityTest : public testsupport::PlatformTest {
 protected:
  explicit IdentityTest(const std::vector<std::string>& overrides = {}) : PlatformTest(overrides) { Forget(); }
  ~IdentityTest() override { Forget(); }

  void Configure(const std::vector<std::string>& overrides) {
    Reconfigure(overrides);
    Forget();
  }
  static void Forget() {
    shell::VHConst::Reset();
    shell::LocalizationSystem::ResetForTests();
  }
  std::string IdentifierFile() const { return DataPath() + "test-test.plist"; }

  // No log line may carry a secret or the identifier file's content.
  void ExpectNoSecretLogged(const std::vector<std::string>& secrets) const {
    for (const auto& line : log.texts())
      for (const auto& secret : secrets)
        EXPECT_EQ(line.find(secret), std::string::npos) << "secret in the log line: " << line;
  }

  engine::LogCapture log;
};

}  // namespace identitytest
