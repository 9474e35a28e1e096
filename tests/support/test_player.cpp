/*
 * Creates the temporary folders and the manually clocked Player that tests build on, and steps
 * that Player until a condition holds. Both waits test the condition before each frame and once
 * more after the last, so a result reached in the final step counts.
 */
#include "support/test_player.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "engine/ui/ui_frame_services.h"

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("appcradle-test-" + std::to_string(rd()));
    // Returns false for a folder that already exists, so a clash draws another number instead of
    // sharing the folder.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& content) const {
  const auto full = path_ / relative;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << content;
  return full.string();
}

std::string TempDir::Read(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

PlayerTest::PlayerTest() {
  auto clock = std::make_unique<engine::ManualClock>();
  // Taken before the clock is moved into the Player, after which the local pointer is null.
  clock_ = clock.get();
  player_ = std::make_unique<engine::Player>(std::move(clock), engine::UiFrameServices());
}

PlayerTest::~PlayerTest() { player_.reset(); }

bool PlayerTest::StepUntil(const std::function<bool()>& done, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    Step(dt);
  }
  return done();
}

bool PlayerTest::StepUntilReal(const std::function<bool()>& done, int movingFrames, float dt, double realSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
  for (int i = 0; i < movingFrames; ++i) {
    if (done()) return true;
    Step(dt);
  }
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    Step(0);
    std::this_thread::yield();
  }
  return done();
}

}  // namespace testsupport
