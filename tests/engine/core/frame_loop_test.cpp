// The frame loop: pumps, quit, limits and pacing on the manual clock.
#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "support/test_player.h"

using namespace engine;
using FrameLoopTest = testsupport::PlayerTest;

TEST_F(FrameLoopTest, PumpsRunInTheirPhaseUntilRemoved) {
  std::vector<std::string> order;
  struct Upd : Behaviour {
    std::vector<std::string>* o;
    void Update() override { o->push_back("update"); }
  };
  SceneObject::Create("u")->AddComponent<Upd>()->o = &order;
  auto eof = player().AddPump(FramePhase::EndOfFrame, [&] { order.push_back("eof"); });
  player().AddPump(FramePhase::Transfers, [&] { order.push_back("transfers"); });
  player().AddPump(FramePhase::Animation, [&] { order.push_back("animation"); });
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"transfers", "update", "animation", "eof"}));
  player().RemovePump(eof);
  order.clear();
  Step();
  EXPECT_EQ(order, (std::vector<std::string>{"transfers", "update", "animation"}));
}

TEST_F(FrameLoopTest, RunStopsAtQuitOrFrameLimit) {
  int frames = 0;
  player().AddPump(FramePhase::Transfers, [&] {
    if (++frames == 5) player().RequestQuit();
  });
  player().Run({100, -1, true});
  EXPECT_EQ(frames, 5);
  EXPECT_TRUE(player().quitRequested());
}

TEST_F(FrameLoopTest, RunWithManualClockAdvancesOneTargetFrameEach) {
  player().SetTargetFrameRate(50);
  player().Run({10, -1, true});
  EXPECT_EQ(Time::frameCount(), 10);
  EXPECT_NEAR(Time::time(), 0.2, 1e-5);
}

TEST(RealClockLoop, UnpacedRunEndsAtSecondsLimit) {
  // Real clock, no pacing: bounded by the frame limit, never waits.
  Player p(std::make_unique<RealClock>());
  p.Run({200, 30.0, false});
  EXPECT_EQ(Time::frameCount(), 200);
}

TEST(LogCaptureTest, RecordsLevelsAndNests) {
  LogCapture outer;
  Log::Info("one");
  {
    LogCapture inner;
    Log::Warning("two");
    EXPECT_EQ(inner.entries().size(), 1u);
    EXPECT_EQ(inner.entries()[0].level, LogLevel::Warning);
  }
  Log::Error("three");
  EXPECT_EQ(outer.texts(), (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(outer.entries()[1].level, LogLevel::Error);
  EXPECT_EQ(outer.Count("one"), 1u);
}

TEST(SafeRelativePath, AcceptsOnlyPathsInsideTheFolder) {
  struct Case {
    const char* path;
    bool safe;
  };
  const Case cases[] = {
      {"files.txt", true},     {"lua/64/Main.lua", true}, {"a.b/..c", true},   {"", false},
      {"/etc/passwd", false},  {"../x", false},           {"a/../../x", false}, {"a/./b", false},
      {"C:/x", false},         {"c:x", false},            {"a\\..\\b", false}, {"a//b", false},
      {"trailing/", false},    {"..", false},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::IsSafeRelativePath(c.path), c.safe) << c.path;
}
