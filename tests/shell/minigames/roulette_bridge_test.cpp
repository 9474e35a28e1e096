// The wheels as the scripts drive them: angles of Init, where Play ends and
// how far it turns, the spin's length, "spin end" before RotateEnd, the
// start-time copy of the settings, and refused positions.
#include "shell/minigames/roulette_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../ui/script_bound_fixture.h"
#include "engine/scene_object.h"
#include "engine/transform.h"

namespace {

using engine::Quaternion;
using engine::SceneObject;

// Exercises two wheel components that share a base class and turn a child transform, the spinner,
// about z. Init sets the angle at once, while Play runs a timed spin to the same angle plus whole
// rounds. A wheel must live through one stepped frame before it can play, and that frame is also
// when its duration and RotateEnd are taken over. Tests therefore set those fields before the
// first Step, then count frames of 1/60 s and read the spinner's angle and the "spin end" log
// lines.
constexpr float kFrame = 1.f / 60;

// True when two orientations are the same (q and -q are one rotation).
bool SameOrientation(Quaternion a, Quaternion b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, so this
  // limit accepts a difference of about 0.16 degrees.
  return std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-6f;
}

class WheelTest : public scriptbound::ScriptBoundTest {
 protected:
  // Returns a wheel that hasn't started: the scroller is set after AddComponent but before any
  // frame, and the caller decides when to step.
  template <class B>
  B* MakeWheel(const std::string& name) {
    SceneObject* wheel = SceneObject::Create(name, true);
    wheel->transform()->SetParent(canvas->transform(), false);
    SceneObject* spinner = SceneObject::Create("Spinner", true);
    spinner->transform()->SetParent(wheel->transform(), false);
    B* bridge = wheel->AddComponent<B>();
    bridge->scroller = spinner->transform();
    return bridge;
  }
  static engine::Transform* Spinner(shell::RouletteBridge* b) { return b->scroller.Get(); }
  // Steps frames while summing the spinner's turns (each frame's change taken
  // the short way, which holds while a frame turns less than half a turn).
  float TurnDuring(shell::RouletteBridge* b, int frames) {
    float turned = 0, last = Spinner(b)->eulerAngles().z;
    for (int i = 0; i < frames; ++i) {
      Step(kFrame);
      const float now = Spinner(b)->eulerAngles().z;
      // Angles may jump at the full circle: from 2 to 356 the difference is 354, which the
      // remainder turns into -6.
      turned += std::remainder(now - last, 360.f);
      last = now;
    }
    return turned;
  }
};

// `fine` is used for the prize wheel only; z is the expected angle in degrees.
struct InitCase {
  const char* name;
  bool prizeWheel;
  int segment, fine;
  float z;
};

class WheelInitTest : public WheelTest, public ::testing::WithParamInterface<InitCase> {};

// Casino segments are 30 degrees wide and aimed at their middle: segment 3 gives -(3 x 30 - 15) =
// -75. Prize segments count upwards with ten fine steps of 3 degrees: (10, 5) gives 9 x 30 + 5 x 3
// - 16.5 = 268.5. Segment 0 means angle 0 on both, whatever the fine position.
TEST_P(WheelInitTest, InitTurnsTheSpinnerAtOnce) {
  const InitCase& c = GetParam();
  auto* casino = MakeWheel<shell::CasinoRouletteBridge>("Casino");
  auto* prize = MakeWheel<shell::PrizeWheelBridge>("Prize");
  // Starting from 77 makes an Init that does nothing fail, also in the cases that expect 0.
  Spinner(casino)->SetLocalEulerAngles({0, 0, 77});
  Spinner(prize)->SetLocalEulerAngles({0, 0, 77});
  if (c.prizeWheel) prize->Init(c.segment, c.fine);
  else casino->Init(c.segment);
  // The cast gives both branches of the conditional the common base type.
  auto* spinner = Spinner(c.prizeWheel ? static_cast<shell::RouletteBridge*>(prize) : casino);
  EXPECT_TRUE(SameOrientation(spinner->localRotation(), Quaternion::Euler(0, 0, c.z)))
      << c.name << ": z = " << spinner->localEulerAngles().z;
}

const InitCase kInits[] = {
    {"CasinoFirst", false, 1, 0, -15},   {"CasinoLast", false, 12, 0, -345},    {"CasinoZero", false, 0, 0, 0},
    {"CasinoThird", false, 3, 0, -75},   {"PrizeTenFive", true, 10, 5, 268.5f}, {"PrizeOneOne", true, 1, 1, -13.5f},
    {"PrizeOneTen", true, 1, 10, 13.5f}, {"PrizeZero", true, 0, 99, 0},         {"PrizeSixThree", true, 6, 3, 142.5f},
};
INSTANTIATE_TEST_SUITE_P(Angles, WheelInitTest, ::testing::ValuesIn(kInits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WheelTest, CasinoPlayTurnsClockwiseThroughTheRoundsAndStopsWhereInitPutsIt) {
  auto* casino = MakeWheel<shell::CasinoRouletteBridge>("Casino");
  Step(kFrame);  // starts
  casino->Play(3);
  // From 0 to -(75 + 5 x 360) = -1875, in 5 seconds.
  EXPECT_NEAR(TurnDuring(casino, 300), -1875, 0.05);
  auto* reference = MakeWheel<shell::CasinoRouletteBridge>("Reference");
  reference->Init(3);
  // World rotation is compared with local rotation, which works only while the parents aren't
  // rotated.
  EXPECT_TRUE(SameOrientation(Spinner(casino)->rotation(), Spinner(reference)->localRotation()));
  EXPECT_EQ(log.Count("spin end"), 1u);
}

// The target is an absolute angle, so the distance turned depends on where Init left the wheel:
// -1531.5 - 19.5 = -1551 degrees.
TEST_F(WheelTest, PrizeWheelPlayCountsTheOtherWayAndEndsOnInitsAngle) {
  auto* prize = MakeWheel<shell::PrizeWheelBridge>("Prize");
  Step(kFrame);
  prize->Init(2, 2);   // from 19.5 degrees
  prize->Play(10, 5);  // to 268.5 - 1800 = -1531.5
  EXPECT_NEAR(TurnDuring(prize, 300), -1531.5 - 19.5, 0.05);
  EXPECT_TRUE(SameOrientation(Spinner(prize)->rotation(), Quaternion::Euler(0, 0, 268.5f)));
}

// Two seconds are 120 frames, so the spin must still run after 119 and end on the next one.
TEST_F(WheelTest, ASpinLastsItsDurationWhateverItsAngleAndLogsBeforeRotateEnd) {
  auto* casino = MakeWheel<shell::CasinoRouletteBridge>("Casino");
  Run(R"(
    local wheel = SceneObject.Find("Casino"):GetComponent("CasinoRouletteBridge")
    wheel.spinDuration = 2
    wheel.RotateEnd = function() print("the wheel stopped") end
  )");
  Step(kFrame);
  casino->Play(1);
  StepFrames(119);
  EXPECT_EQ(log.Count("spin end"), 0u);
  Step(kFrame);
  // This has to stop the test on failure, since the iterators below rely on the line being there.
  ASSERT_EQ(log.Count("spin end"), 1u);
  const auto texts = log.texts();
  const auto end = std::find(texts.begin(), texts.end(), "spin end");
  ASSERT_NE(end + 1, texts.end());
  EXPECT_NE(end[1].find("the wheel stopped"), std::string::npos) << end[1];
  // A spin of a few degrees takes as long.
  Run(R"(SceneObject.Find("Casino"):GetComponent("CasinoRouletteBridge"):Play({x = 0, y = 0, z = -20}))");
  StepFrames(119);
  EXPECT_EQ(log.Count("spin end"), 1u);
  Step(kFrame);
  EXPECT_EQ(log.Count("spin end"), 2u);
  // An angle of -20 may be read back as 340; the remainder makes both count as 0 difference.
  EXPECT_NEAR(std::remainder(Spinner(casino)->eulerAngles().z + 20, 360.f), 0, 1e-3);
}

// The spin keeps the five seconds and the counting RotateEnd it had at the start, though both
// fields are changed before Play. The new spinRound does count: the target is -13.5 - 360 =
// -373.5.
TEST_F(WheelTest, SettingsReachTheDriverAtTheStartOnlyButRoundsAreReadAtEachPlay) {
  MakeWheel<shell::PrizeWheelBridge>("Prize");
  Run(R"(
    prize = SceneObject.Find("Prize"):GetComponent("PrizeWheelBridge")
    ends = 0
    prize.RotateEnd = function() ends = ends + 1 end
  )");
  Step(kFrame);
  Run(R"(
    prize.RotateEnd = function() error("set after the start") end
    prize.spinDuration = 1  -- too late for the driver
    prize.spinRound = 1     -- read by each Play
    prize:Play(1, 1)
  )");
  auto* bridge = SceneObject::Find("Prize")->GetComponent<shell::PrizeWheelBridge>();
  // One frame before the end the wheel is nearly there, hence the wide tolerance of 1 degree.
  EXPECT_NEAR(TurnDuring(bridge, 299), -360 - 13.5, 1);
  EXPECT_EQ(log.Count("spin end"), 0u);
  Step(kFrame);
  EXPECT_EQ(log.Count("spin end"), 1u);
  Run(R"(assert(ends == 1, ends))");
  EXPECT_FALSE(log.ContainsSubstring("set after the start"));
}

TEST_F(WheelTest, BadPositionsAndEarlyPlaysAreRefusedWithOneLine) {
  auto* prize = MakeWheel<shell::PrizeWheelBridge>("Prize");
  auto* casino = MakeWheel<shell::CasinoRouletteBridge>("Casino");
  casino->Play(2);  // not started yet
  EXPECT_TRUE(log.Contains("CasinoRouletteBridge.Play before the component started: no spin"));
  Step(kFrame);
  Spinner(prize)->SetLocalEulerAngles({0, 0, 40});
  for (int fine : {0, 11, -3}) {
    prize->Play(4, fine);
    prize->Init(4, fine);
  }
  // Two lines for each bad value, one from Play and one from Init.
  EXPECT_EQ(log.Count("PrizeWheelBridge: fine position 0 is outside 1 to 10: no spin"), 2u);
  EXPECT_EQ(log.Count("PrizeWheelBridge: fine position 11 is outside 1 to 10: no spin"), 2u);
  EXPECT_EQ(log.Count("PrizeWheelBridge: fine position -3 is outside 1 to 10: no spin"), 2u);
  // A default spin takes 300 frames, so 400 would show any that had been started.
  StepFrames(400);
  EXPECT_EQ(log.Count("spin end"), 0u);
  EXPECT_NEAR(Spinner(prize)->localEulerAngles().z, 40, 1e-3);
  // Far segments are plain arithmetic, not an overflow.
  casino->Init(2000000000);
  prize->Init(-2000000000, 10);
}

// One wheel is destroyed by its own RotateEnd after 300 frames, the other from outside after 60.
// Only the first gets as far as logging its end.
TEST_F(WheelTest, AWheelDestroyedBySpinEndOrMidSpinIsSafe) {
  MakeWheel<shell::CasinoRouletteBridge>("Casino");
  auto* other = MakeWheel<shell::CasinoRouletteBridge>("Other");
  Run(R"(
    casino = SceneObject.Find("Casino"):GetComponent("CasinoRouletteBridge")
    casino.RotateEnd = function() Object.DestroyImmediate(SceneObject.Find("Casino")) end
  )");
  Step(kFrame);
  Run(R"(casino:Play(5))");
  other->Play(5);
  StepFrames(60);
  SceneObject::DestroyImmediate(other->sceneObject());
  StepFrames(300);
  EXPECT_EQ(log.Count("spin end"), 1u);
  EXPECT_EQ(SceneObject::Find("Casino"), nullptr);
}

}  // namespace
