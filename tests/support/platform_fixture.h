#pragma once
// A Player on the manual clock with the platform profile configured from a
// small settings text and a temporary data folder; the facade is dropped
// after each test so every test starts without managers.
#include <string>
#include <vector>

#include "support/test_player.h"

namespace testsupport {

// Development settings with every section the shell reads.
extern const char* const kTestSettings;

class PlatformTest : public PlayerTest {
 protected:
  explicit PlatformTest(const std::vector<std::string>& overrides = {});
  ~PlatformTest() override;

  // Configures the profile again with these overrides ("section.key=value").
  void Reconfigure(const std::vector<std::string>& overrides);
  // The shell's data folder (data/appcradle/).
  std::string DataPath() const { return data.str() + "/appcradle/"; }

  TempDir data;
  TempDir package;
};

}  // namespace testsupport
