#pragma once
// Fixture pieces shared by the test folders: a Player on the manual clock and
// a temporary folder that removes itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/clock.h"
#include "engine/player.h"

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  // Writes a file below the folder (parents made); returns its full path.
  std::string Write(const std::string& relative, const std::string& content) const;
  std::string Read(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// A Player on a ManualClock; Step() advances time by exactly what it is told.
class PlayerTest : public ::testing::Test {
 protected:
  PlayerTest();
  ~PlayerTest() override;

  engine::Player& player() { return *player_; }
  engine::ManualClock& clock() { return *clock_; }
  void Step(float dt = 1.f / 60.f) { player_->Step(dt); }
  void StepFrames(int n, float dt = 1.f / 60.f) { player_->StepFrames(n, dt); }
  // Steps frames until `done` holds or `maxFrames` have run; true if it held.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000, float dt = 1.f / 60.f);
  // For waits on a real server: steps `movingFrames` frames of `dt`, then
  // goes on with frames that leave the clock still, until `done` holds or
  // `realSeconds` of real time have passed. The engine time a test sees
  // stays bounded however slow the machine is.
  bool StepUntilReal(const std::function<bool()>& done, int movingFrames, float dt, double realSeconds = 60);

  std::unique_ptr<engine::Player> player_;
  engine::ManualClock* clock_ = nullptr;
};

}  // namespace testsupport
