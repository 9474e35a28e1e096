// The frame clock of unpaced runs: engine time moves on one target frame per
// frame however quickly frames run, while what measures the outside world
// (the run's --seconds limit, web time-outs) keeps the real time.
#include <gtest/gtest.h>

#include <memory>

#include "engine/clock.h"
#include "engine/frame_service.h"
#include "engine/player.h"
#include "engine/time.h"

using namespace engine;

namespace {

// A frame clock whose real time the test moves: what reads which shows.
class SteppedRealClock final : public Clock {
 public:
  double Now() const override { return now_; }
  double RealNow() const override { return real_; }
  int64_t UtcMillis() const override { return 1767225600000 + static_cast<int64_t>(now_ * 1000); }
  void SleepUntil(double until) override { now_ = until > now_ ? until : now_; }
  void AdvanceFrame(double seconds) override { now_ += seconds; }
  void AdvanceReal(double seconds) { real_ += seconds; }

 private:
  double now_ = 0, real_ = 0;
};

TEST(VirtualFrameClock, EachFrameMovesEngineTimeOnByOneTargetFrame) {
  auto owned = std::make_unique<VirtualFrameClock>();
  VirtualFrameClock* clock = owned.get();
  Player player(std::move(owned));
  player.SetTargetFrameRate(50);
  const int64_t utcBefore = clock->UtcMillis();
  const double realBefore = clock->RealNow();
  player.Run({500, -1, false});
  EXPECT_EQ(Time::frameCount(), 500);
  EXPECT_NEAR(Time::realTimeSinceStartAsDouble(), 10.0, 1e-9);
  EXPECT_NEAR(Time::timeAsDouble(), 10.0, 1e-5);  // the sum of float frame times
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f);
  EXPECT_EQ(clock->UtcMillis() - utcBefore, 10000);
  // Real time went on by what 500 empty frames take, far less than the
  // ten seconds they stand for.
  EXPECT_LT(clock->RealNow() - realBefore, 10.0);
}

TEST(VirtualFrameClock, WithoutATargetFrameRateAFrameIsASixtieth) {
  Player player(std::make_unique<VirtualFrameClock>());
  player.SetTargetFrameRate(-1);
  player.Run({60, -1, false});
  EXPECT_NEAR(Time::realTimeSinceStartAsDouble(), 1.0, 1e-9);
}

TEST(VirtualFrameClock, TheSecondsLimitCountsRealTime) {
  auto owned = std::make_unique<SteppedRealClock>();
  SteppedRealClock* clock = owned.get();
  Player player(std::move(owned));
  // Each frame stands for a sixtieth and takes an eighth of a real second.
  player.AddPump(FramePhase::Transfers, [clock] { clock->AdvanceReal(0.125); });
  player.Run({-1, 1.0, false});
  EXPECT_EQ(Time::frameCount(), 8);
  EXPECT_NEAR(Time::realTimeSinceStartAsDouble(), 8 / 60.0, 1e-9);
  EXPECT_NEAR(player.RealSecondsSinceStartup(), 1.0, 1e-9);
  EXPECT_NEAR(Time::realSecondsSinceStartup(), 1.0, 1e-9);
}

TEST(VirtualFrameClock, RealSecondsFollowTheManualClockInTests) {
  auto owned = std::make_unique<ManualClock>();
  Player player(std::move(owned));
  player.Step(0.5f);
  EXPECT_NEAR(Time::realSecondsSinceStartup(), 0.5, 1e-6);
}

}  // namespace
