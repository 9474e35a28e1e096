// Tweens on the engine's manual clock: timing, values, loops, time kinds,
// rotation modes, targets and handles.
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/tween/tween_service.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Runs single tweens frame by frame on the test player and checks the value, the callbacks and the
// handle after chosen numbers of frames. Most tests start a tween on a local variable or a
// transform, move the clock with Step or StepFrames, and compare with a value worked out from a
// linear ease. Callbacks count or record into locals, and the service's active count shows whether
// finished tweens were let go. A sixtieth is not exact in a float, so values on the way are
// compared with a tolerance and end values exactly.
constexpr float kFrame = 1.f / 60;

class TweenTest : public testsupport::PlayerTest {
 protected:
  // Dereferences the lookup, so it needs a live player; the test that resets the player does not
  // call it.
  TweenService& service() { return *player().FindService<TweenService>(); }
};

TEST_F(TweenTest, AFloatRunsItsDurationFromTheCallAndEndsExactlyOnItsValue) {
  // Starts away from zero so that the start value counts: after n of 60 frames the value is 2 + 8
  // * n / 60, which is 6 at frame 30.
  float value = 2;
  int completions = 0, updates = 0;
  Tween t = TweenTo(value, 10, 1).SetEase(Ease::Linear).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
  EXPECT_TRUE(t.IsActive());
  Step(kFrame);  // the frame it was made in counts from here
  EXPECT_NEAR(value, 2 + 8 * kFrame, 1e-4);
  StepFrames(29);
  EXPECT_NEAR(value, 6, 1e-3);
  StepFrames(29);
  // 59 frames have run, one short of the duration, so completion must still be ahead.
  EXPECT_EQ(completions, 0);
  EXPECT_LT(value, 10);
  Step(kFrame);
  EXPECT_EQ(value, 10.f);
  EXPECT_EQ(completions, 1);
  // One update for each of the 60 frames, the finishing one included.
  EXPECT_EQ(updates, 60);
  EXPECT_FALSE(t.IsActive());
  StepFrames(5);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(service().ActiveCount(), 0);
}

TEST_F(TweenTest, AMadeInAFrameStartsCountingInTheNext) {
  // Made by a routine in frame 1's update: its first change is in frame 2.
  float value = 0;
  Step(kFrame);
  // Two frames long and made between steps: one step gives half, the next the whole.
  TweenTo(value, 1, 2 * kFrame).SetEase(Ease::Linear);
  Step(kFrame);
  EXPECT_NEAR(value, 0.5, 1e-5);
  Step(kFrame);
  EXPECT_EQ(value, 1.f);
}

TEST_F(TweenTest, TheStartValueIsReadWhenTheDelayEnds) {
  float value = 0;
  TweenTo(value, 10, 1).SetDelay(0.5f).SetEase(Ease::Linear);
  StepFrames(15);
  value = 4;  // moved by someone else while the tween waits
  StepFrames(15);
  // Thirty frames use up the delay exactly, and the tween has not yet changed the value that was
  // set from outside.
  EXPECT_EQ(value, 4.f);
  StepFrames(30);
  // Halfway from 4 to 10, so the start was read after the delay; a start of 0 read at the call
  // would give 5.
  EXPECT_NEAR(value, 7, 1e-3);
  StepFrames(30);
  EXPECT_EQ(value, 10.f);
}

// One row of the loop table: the loop settings, the time to look at and the value due then. A loop
// count of -1 runs until killed. Times are multiples of 0.125 so that whole steps reach them.
struct LoopCase {
  const char* name;
  int loops;
  LoopType type;
  float at;  // seconds
  float expected;
};

// Joins the player fixture to the table, so the test body runs once per row with a fresh fixture.
class TweenLoopTest : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoopTest, LoopsRestartOrComeBack) {
  const LoopCase& c = GetParam();
  float value = 0;
  TweenTo(value, 1, 1).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
  // Turns the time into whole steps, for example 1.25 / 0.125 = 10; rounding keeps a division just
  // under a whole number from losing a step.
  StepFrames(static_cast<int>(std::lround(c.at / 0.125f)), 0.125f);
  EXPECT_NEAR(value, c.expected, 1e-5) << c.name;
}

// Each loop lasts 1 s from 0 to 1. Under Yoyo the second, fourth and later even loops run back: at
// 1.25 the value is 1 - 0.25 = 0.75, and at 101.5 the 102nd loop is halfway down. Rows at 2.5 and
// 3.5 look half a second after the last loop, so they check the resting value.
const LoopCase kLoops[] = {
    {"RestartMidSecondLoop", 3, LoopType::Restart, 1.25f, 0.25f},
    {"RestartEnd", 3, LoopType::Restart, 3.5f, 1},
    {"YoyoComingBack", 2, LoopType::Yoyo, 1.25f, 0.75f},
    {"YoyoEvenEndsAtStart", 2, LoopType::Yoyo, 2.5f, 0},
    {"YoyoOddEndsAtEnd", 3, LoopType::Yoyo, 3.5f, 1},
    {"ForeverYoyo", -1, LoopType::Yoyo, 101.5f, 0.5f},
    {"ForeverRestart", -1, LoopType::Restart, 100.25f, 0.25f},
};
// The row's name becomes the end of the test's name, so it has to be unique in the table and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(Loops, TweenLoopTest, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, ForeverLoopsRunUntilKilled) {
  float value = 0;
  int completions = 0;
  Tween t = TweenTo(value, 1, 1).SetLoops(-1).OnComplete([&] { ++completions; });
  // Ten seconds, ten loops of one second, and still no completion, since loops are not
  // completions.
  StepFrames(600);
  EXPECT_TRUE(t.IsActive());
  t.Kill();
  EXPECT_FALSE(t.IsActive());
  StepFrames(2);
  EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, UnscaledTimeRunsWhileTheTimeScaleIsZero) {
  float scaled = 0, unscaled = 0;
  TweenTo(scaled, 1, 1).SetEase(Ease::Linear);
  TweenTo(unscaled, 1, 1).SetEase(Ease::Linear).SetUnscaledTime();
  Time::SetTimeScale(0);
  StepFrames(30);
  EXPECT_EQ(scaled, 0.f);
  EXPECT_NEAR(unscaled, 0.5, 1e-3);
  // From here 15 frames are 0.25 s of real time but 0.5 s of scaled time, so the scaled tween goes
  // from 0 to 0.5 and the other from 0.5 to 0.75.
  Time::SetTimeScale(2);
  StepFrames(15);
  EXPECT_NEAR(scaled, 0.5, 1e-3);
  EXPECT_NEAR(unscaled, 0.75, 1e-3);
}

TEST_F(TweenTest, ACurveEasesInPlaceOfAnEasing) {
  float value = 0;
  TweenTo(value, 100, 1).SetEase([](float t) { return t * t * t; });
  StepFrames(30);
  // The curve gives 0.5 cubed, 0.125, of the way to 100.
  EXPECT_NEAR(value, 12.5, 0.01);
  StepFrames(30);
  EXPECT_EQ(value, 100.f);
}

TEST_F(TweenTest, AnIntegerFromACurveGivingNanOrHugeValuesStaysAnInteger) {
  int a = 0, b = 0;
  // Casting NaN or a float beyond the range of int is undefined in C++, so the result must be
  // dealt with before it becomes an integer.
  TweenValue<int>([&] { return a; }, [&](int v) { a = v; }, 10, 1).SetEase([](float) { return NAN; });
  TweenValue<int>([&] { return b; }, [&](int v) { b = v; }, 10, 1).SetEase([](float) { return 1e30f; });
  StepFrames(30);
  EXPECT_EQ(a, 0);
  // 10 times 1e30 is far above the range, and the value is held at the largest 32-bit int.
  EXPECT_EQ(b, 2147483647);
  StepFrames(30);
  EXPECT_EQ(a, 10);  // the end is exact whatever the curve
  EXPECT_EQ(b, 10);
}

TEST_F(TweenTest, GetterSetterPairsOfEveryKind) {
  int count = 0;
  std::vector<int> seen;
  // The setter both stores and records. Four steps give 0.75, 1.5, 2.25 and 3, which round to 1,
  // 2, 2 and 3; the setter is called even when the rounded value repeats.
  TweenValue<int>([&] { return count; }, [&](int v) { count = v, seen.push_back(v); }, 3, 0.5f).SetEase(Ease::Linear);
  Color color{0, 0, 0, 0};
  TweenValue<Color>([&] { return color; }, [&](Color c) { color = c; }, Color{1, 0.5f, 0.25f, 1}, 0.5f)
      .SetEase(Ease::Linear);
  Vector2 v2{};
  TweenValue<Vector2>([&] { return v2; }, [&](Vector2 v) { v2 = v; }, Vector2{4, -4}, 0.5f).SetEase(Ease::Linear);
  StepFrames(2, 0.125f);
  EXPECT_EQ(count, 2);  // 1.5 rounds to the nearest even
  EXPECT_NEAR(color.g, 0.25, 1e-5);
  EXPECT_NEAR(color.a, 0.5, 1e-5);
  EXPECT_NEAR(v2.y, -2, 1e-5);
  StepFrames(2, 0.125f);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 2, 3}));
  EXPECT_EQ(color, (Color{1, 0.5f, 0.25f, 1}));
}

TEST_F(TweenTest, TransformsLocalAndWorldAndTheUiRectsAnchoredPosition) {
  auto* parent = SceneObject::Create("parent");
  parent->transform()->SetLocalPosition({100, 0, 0});
  auto* child = SceneObject::Create("child");
  child->transform()->SetParent(parent->transform(), false);
  // The target is in world space: with the parent at x 100, reaching 110 means a local x of 10,
  // checked below.
  TweenPosition(child->transform(), {110, 20, 0}, 1).SetEase(Ease::Linear);
  auto* other = SceneObject::Create("other");
  TweenLocalScale(other->transform(), {2, 2, 2}, 1).SetEase(Ease::Linear);
  auto* rect = SceneObject::Create("rect", true)->uiRect();
  TweenAnchoredPosition(rect, {50, -50}, 1).SetEase(Ease::Linear);
  StepFrames(8, 0.125f);
  EXPECT_NEAR(child->transform()->position().x, 110, 1e-3);
  EXPECT_NEAR(child->transform()->position().y, 20, 1e-3);
  EXPECT_EQ(other->transform()->localScale(), (Vector3{2, 2, 2}));
  EXPECT_NEAR(child->transform()->localPosition().x, 10, 1e-3);
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{50, -50}));
}

TEST_F(TweenTest, FullTurnsGoThroughEveryWholeTurnAndShortestTakesTheNearWay) {
  auto* wheel = SceneObject::Create("wheel");
  auto* dial = SceneObject::Create("dial");
  dial->transform()->SetLocalEulerAngles({0, 0, 10});
  std::vector<float> wheelAngles;
  // -1875 degrees is five whole turns and 75 more. The angle is recorded at each update, because
  // the end pose alone could not tell this from a turn of just 75.
  TweenLocalRotation(wheel->transform(), {0, 0, -1875}, 5, RotateMode::FullTurns).SetEase(Ease::Linear).OnUpdate([&] {
    wheelAngles.push_back(wheel->transform()->localEulerAngles().z);
  });
  // From 10 to 350 the near way is 20 degrees backwards through 0, not 340 forwards.
  TweenRotation(dial->transform(), {0, 0, 350}, 1, RotateMode::Shortest).SetEase(Ease::Linear);
  StepFrames(4, 0.125f);
  // Halfway the dial is at 0, not at 180.
  EXPECT_NEAR(std::remainder(dial->transform()->eulerAngles().z, 360.f), 0, 1e-3);
  StepFrames(36, 0.125f);
  // 375 degrees a second: each 1/8 s step turns 46.875 degrees clockwise.
  ASSERT_EQ(wheelAngles.size(), 40u);
  for (size_t i = 1; i < wheelAngles.size(); ++i) {
    // Folds the difference into -180 to 180, so the jump where the reported angle wraps at 360
    // does not matter. A step of 46.875 is small enough for the sign to show the direction.
    const float step = std::remainder(wheelAngles[i] - wheelAngles[i - 1], 360.f);
    EXPECT_NEAR(step, -46.875, 1e-2) << i;
  }
  const Quaternion end = wheel->transform()->localRotation(), expected = Quaternion::Euler(0, 0, -1875);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared
  // with 1.
  EXPECT_NEAR(std::abs(end.x * expected.x + end.y * expected.y + end.z * expected.z + end.w * expected.w), 1, 1e-6);
  EXPECT_NEAR(std::remainder(dial->transform()->eulerAngles().z - 350, 360.f), 0, 1e-3);
}

TEST_F(TweenTest, KillLeavesTheValueOrCompletesIt) {
  float a = 0, b = 0;
  int aDone = 0, bDone = 0;
  Tween ta = TweenTo(a, 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++aDone; });
  Tween tb = TweenTo(b, 1, 1).SetEase(Ease::Linear).OnComplete([&] { ++bDone; });
  // Quarters are exact in a float, which lets the halfway value be compared with plain equality
  // below.
  StepFrames(2, 0.25f);
  ta.Kill();
  // Completing happens inside the call: the value and the callback count are checked with no step
  // in between.
  tb.Kill(true);
  EXPECT_EQ(a, 0.5f);
  EXPECT_EQ(b, 1.f);
  EXPECT_EQ(aDone, 0);
  EXPECT_EQ(bDone, 1);
  tb.Kill(true);  // once only
  StepFrames(4, 0.25f);
  EXPECT_EQ(a, 0.5f);
  EXPECT_EQ(bDone, 1);
}

TEST_F(TweenTest, AStaleHandleDoesNothingToTheTweenThatReusedItsSlot) {
  float a = 0, b = 0;
  // Ends after one frame and frees its slot, so that the next tween can take it while the old
  // handle is still kept.
  Tween old = TweenTo(a, 1, kFrame);
  StepFrames(2);
  Tween fresh = TweenTo(b, 1, 1).SetEase(Ease::Linear);
  EXPECT_FALSE(old.IsActive());
  old.Kill();
  // If these reached the new tween, the delay of 5 s would leave b at 0 instead of 0.5 after 30
  // frames.
  old.SetDelay(5).SetLoops(3);
  StepFrames(30);
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_NEAR(b, 0.5, 1e-3);
  Tween empty;
  EXPECT_FALSE(empty.IsActive());
  empty.Kill(true);
}

TEST_F(TweenTest, ATweenWhoseTargetIsDestroyedEndsWithoutTouchingIt) {
  auto* obj = SceneObject::Create("obj");
  int updates = 0, completions = 0;
  TweenLocalPosition(obj->transform(), {10, 0, 0}, 1).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completions; });
  float plain = 0;
  // The value here is a plain float outside the object; SetTarget alone ties the tween's life to
  // obj.
  Tween tied = TweenTo(plain, 1, 1).SetTarget(obj);
  StepFrames(3);
  Object::DestroyImmediate(obj);
  const float before = plain;
  // Two seconds, twice the duration, so a tween that survived would have moved plain and
  // completed.
  StepFrames(120);
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(plain, before);
  EXPECT_FALSE(tied.IsActive());
  EXPECT_EQ(service().ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayKillTheirTweenDestroyTheTargetAndStartNewOnes) {
  auto* obj = SceneObject::Create("obj");
  std::vector<std::string> trace;
  // Declared before it is assigned so that the lambda can capture it by reference; by the first
  // update it holds the handle.
  Tween self;
  self = TweenLocalPosition(obj->transform(), {10, 0, 0}, 1).OnUpdate([&] {
    trace.push_back("update");
    if (trace.size() == 2) {
      self.Kill(true);  // completes from inside its own update
      // Replaces the callback while that callback is still running, which must not disturb the
      // call in progress.
      self.OnUpdate(nullptr);
    }
  });
  self.OnComplete([&] { trace.push_back("complete"); });
  float chained = 0;
  TweenTo(chained, 1, 0.1f).OnComplete([&] {
    // Destroys the other tween's target and starts a tween from the callback.
    auto* other = SceneObject::Create("other");
    // The pointer is captured by value because the local is gone when the update runs. That update
    // destroys the very target being scaled.
    TweenLocalScale(other->transform(), {3, 3, 3}, 0.1f).OnUpdate([other] { Object::DestroyImmediate(other); });
    // Growing the pool may move its storage, so the service must not rely on references into it
    // across a callback.
    for (int i = 0; i < 3000; ++i) TweenTo(chained, 2, 0.1f);  // the pool grows inside a callback
  });
  StepFrames(30);
  // The kill adds one completion and no further update, though it came from inside an update.
  EXPECT_EQ(trace, (std::vector<std::string>{"update", "update", "complete"}));
  EXPECT_EQ(obj->transform()->localPosition().x, 10.f);
  EXPECT_EQ(chained, 2.f);
  StepFrames(2);
  EXPECT_EQ(service().ActiveCount(), 0);
}

TEST_F(TweenTest, ACallbackThatThrowsIsLoggedAndTheTweenStillEnds) {
  LogCapture log;
  float value = 0;
  int after = 0;
  TweenTo(value, 1, kFrame).OnComplete([] { throw std::runtime_error("boom"); });
  // Ends one frame after the throwing one; its callback shows that the exception did not stop the
  // service from updating the others.
  TweenTo(value, 1, 2 * kFrame).OnComplete([&] { ++after; });
  StepFrames(3);
  EXPECT_TRUE(log.Contains("tween callback failed: boom"));
  EXPECT_EQ(after, 1);
  EXPECT_EQ(service().ActiveCount(), 0);
}

TEST_F(TweenTest, KillTweensOfEndsTheTweensOfOneTarget) {
  auto* a = SceneObject::Create("a");
  auto* b = SceneObject::Create("b");
  int done = 0;
  TweenLocalPosition(a->transform(), {1, 0, 0}, 1).OnComplete([&] { ++done; });
  Tween onB = TweenLocalPosition(b->transform(), {1, 0, 0}, 1);
  // Takes the transform, the object the tween was made on, and completes at once: no step runs in
  // this test.
  service().KillTweensOf(a->transform(), true);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(a->transform()->localPosition().x, 1.f);
  EXPECT_TRUE(onB.IsActive());
}

TEST_F(TweenTest, WithoutAPlayerTheMakersGiveEmptyHandles) {
  // With the player gone there is no service to hold a tween, so the makers return handles on
  // which chained calls do nothing.
  player_.reset();
  float value = 0;
  Tween t = TweenTo(value, 1, 1);
  EXPECT_FALSE(t.IsActive());
  t.SetEase(Ease::InQuad).Kill(true);
  EXPECT_EQ(value, 0.f);
  EXPECT_FALSE(MakeSequence().IsActive());
}

}  // namespace

namespace {

// Records a number in LateUpdate, before the animation phase moves it.
class LateReader : public engine::Behaviour {
  APPCRADLE_OBJECT(LateReader, engine::Behaviour)

 public:
  // Not owned, and read without a check, so it must be set before the first LateUpdate runs.
  const float* value = nullptr;
  std::vector<float> seen;
  void LateUpdate() override { seen.push_back(*value); }
};

TEST_F(TweenTest, TweensMoveAfterLateUpdateAndBeforeTheCanvasUpdate) {
  float value = 0;
  auto* reader = SceneObject::Create("reader")->AddComponent<LateReader>();
  reader->value = &value;
  std::vector<float> atCanvas;
  // Takes the same value later in the same frame, so the two lists bracket the moment the tweens
  // move.
  player().AddPump(FramePhase::CanvasUpdate, [&] { atCanvas.push_back(value); });
  TweenTo(value, 3, 3 * kFrame).SetEase(Ease::Linear);
  StepFrames(3);
  ASSERT_EQ(reader->seen.size(), 3u);
  EXPECT_EQ(reader->seen[0], 0.f);
  // The value moves by 1 per frame: LateUpdate sees 0, 1, 2 while the canvas phase sees 1, 2, 3,
  // always one move ahead.
  EXPECT_NEAR(reader->seen[1], 1, 1e-5);
  EXPECT_NEAR(atCanvas[0], 1, 1e-5);
  EXPECT_NEAR(atCanvas[2], 3, 1e-5);
}

}  // namespace
