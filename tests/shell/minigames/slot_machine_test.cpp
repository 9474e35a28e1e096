// A slot reel rolled by the engine's fixed steps on the manual clock, with
// the scripts' callbacks counted in Lua and the log texts checked exactly.
#include "shell/minigames/slot_machine.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/random.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "shell/ui/script_bound_fixture.h"

using namespace engine;

namespace {

// Exercises a reel whose symbols move down in fixed steps, wrap from the bottom to the top and
// stop with a chosen symbol on the reward line. MakeReel builds the reel and hooks Lua callbacks
// that count starts, finishes and wraps. The usual order is StopAtElement, then StartRoll, then
// fixed steps until IsRolling is false; a start without a choice is refused. Most expected numbers
// rest on the default line at -255 and a slot of 241 units, so five symbols make a turn of 1205.
// This constant is the tolerance for resting positions, in the same units.
constexpr float kFloatError = 0.05f;

class SlotMachineTest : public scriptbound::ScriptBoundTest {
 protected:
  // A reel named "Reel" with `count` symbols, initialised, its callbacks
  // counting into the Lua table `calls`.
  shell::SlotMachine* MakeReel(int count, bool initialise = true) {
    // A test that makes several reels destroys each one first, because the script below looks the
    // reel up by the name "Reel".
    reelObject = SceneObject::Create("Reel", true);
    reelObject->transform()->SetParent(canvas->transform(), false);
    for (int i = 0; i < count; ++i) {
      SceneObject* symbol = SceneObject::Create("Symbol" + std::to_string(i), true);
      symbol->transform()->SetParent(reelObject->transform(), false);
    }
    auto* reel = reelObject->AddComponent<shell::SlotMachine>();
    // The table is made anew with each reel, so the counts start from 0 for each case of a loop.
    Run(R"(
      calls = {start = 0, finish = 0, change = 0}
      slot = SceneObject.Find("Reel"):GetComponent("SlotMachine")
      slot.onRollStart = function() calls.start = calls.start + 1 end
      slot.onRollFinish = function() calls.finish = calls.finish + 1 end
      slot.onElementChange = function() calls.change = calls.change + 1 end
    )");
    if (initialise) reel->InitializeSlotMachine();
    return reel;
  }
  // -1 means that the Lua function returned nothing, which no real count can be mistaken for.
  int Calls(const char* which) {
    auto v = state().CallFunction("CallsOf", which);
    return v.empty() ? -1 : static_cast<int>(v[0].integer());
  }
  // CallsOf looks up the global `calls` when it is called, so it can be defined before MakeReel
  // creates the table.
  void SetUp() override { Run("function CallsOf(w) return calls[w] end"); }

  // One fixed step (the frame lasts exactly one).
  void FixedStep() { Step(Time::fixedDeltaTime()); }
  // Steps until the roll ends; false when it has not after `limit` steps.
  bool RollToEnd(shell::SlotMachine* reel, int limit = 20000) {
    // The limit turns a roll that never ends into a failed check instead of a hanging test.
    for (int i = 0; i < limit && reel->IsRolling(); ++i) FixedStep();
    return !reel->IsRolling();
  }
  float Y(shell::SlotMachine* reel, int index) { return reel->GetElementPosition(index).y; }

  SceneObject* reelObject = nullptr;
};

// Symbol i sits i slots below the line up to half the count, and the rest fill the slots above it.
// With five, symbol 2 is at -255 - 2 x 241 = -737 and symbol 3 is two slots up, at 227. The limits
// lie a tenth of a slot (24.1) beyond whole slots: the upper is -255 + 482 + 24.1 = 251.1, the
// lower -255 - 723 - 24.1 = -1002.1.
TEST_F(SlotMachineTest, SymbolsTakeTheirSlotsAroundTheRewardLine) {
  struct Case {
    int count;
    std::vector<float> ys;
    float turn, upper, lower;
  } cases[] = {
      {5, {-255, -496, -737, 227, -14}, 1205, 251.1f, -1002.1f},
      {4, {-255, -496, -737, -14}, 964, 251.1f, -1002.1f},
      {3, {-255, -496, -14}, 723, 10.1f, -761.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    auto* reel = MakeReel(c.count);
    ASSERT_EQ(reel->GetElementCount(), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(reel->GetElementPosition(i).x, 0);
      EXPECT_FLOAT_EQ(Y(reel, i), c.ys[static_cast<size_t>(i)]) << i;
    }
    EXPECT_FLOAT_EQ(reel->scrollWheelSize(), c.turn);
    EXPECT_FLOAT_EQ(reel->upperBound(), c.upper);
    EXPECT_FLOAT_EQ(reel->lowerBound(), c.lower);
    // Removes the reel before the next case creates another with the same name.
    Object::DestroyImmediate(reelObject);
  }
}

TEST_F(SlotMachineTest, InitialisationLogsEachStep) {
  MakeReel(5);
  const std::vector<std::string> expected = {
      "SlotMachine: 开始初始化老虎机",
      "SlotMachine: 开始排列 5 个元素",
      "SlotMachine: 元素 0 - 行索引: 0, 位置: -255",
      "SlotMachine: 元素 1 - 行索引: -1, 位置: -496",
      "SlotMachine: 元素 2 - 行索引: -2, 位置: -737",
      "SlotMachine: 元素 3 - 行索引: 2, 位置: 227",
      "SlotMachine: 元素 4 - 行索引: 1, 位置: -14",
      "SlotMachine: 滚动参数 - 滚动轮大小: 1205, 循环边界: (251.1, -1002.1)",
      "SlotMachine: 初始化完成 - 元素数量: 5, 滚动轮大小: 1205",
  };
  // Only lines that begin with the reel's prefix are kept, so the comparison checks text and order
  // without minding what else was logged.
  std::vector<std::string> seen;
  for (const auto& t : log.texts())
    if (t.rfind("SlotMachine:", 0) == 0) seen.push_back(t);
  EXPECT_EQ(seen, expected);
}

// With no symbols, index 0 is out of range too, so no choice can be made and the start is refused.
TEST_F(SlotMachineTest, AReelWithoutSymbolsWarnsAndStaysEmpty) {
  auto* reel = MakeReel(0);
  EXPECT_TRUE(log.Contains("SlotMachine: 没有找到子元素！"));
  EXPECT_FALSE(log.Contains("SlotMachine: 开始排列 0 个元素"));
  EXPECT_EQ(reel->GetElementCount(), 0);
  reel->StopAtElement(0);
  EXPECT_TRUE(log.Contains("SlotMachine: 无效的元素索引: 0"));
  reel->StartRoll();
  EXPECT_FALSE(reel->IsRolling());
}

// One turn plus the distance to the chosen symbol; it ends on the line.
TEST_F(SlotMachineTest, ARollTravelsToTheChosenSymbolAndEndsOnTheLine) {
  struct Case {
    int index;
    float distance;
  } cases[] = {{0, 1205}, {2, 723}, {3, 1687}, {4, 1446}, {1, 964}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto* reel = MakeReel(5);
    reel->StopAtElement(c.index);
    EXPECT_TRUE(log.Contains("SlotMachine: 设置停止目标元素: " + std::to_string(c.index)));
    reel->StartRoll();
    EXPECT_TRUE(reel->IsRolling());
    EXPECT_FLOAT_EQ(reel->totalScrollDistance(), c.distance);
    // The base acceleration is 500, with a random part of up to 150 on top.
    EXPECT_GE(reel->currentAccel(), 500);
    EXPECT_LE(reel->currentAccel(), 650);
    EXPECT_EQ(Calls("start"), 1);
    EXPECT_TRUE(log.Contains("SlotMachine: TargetElementY: -255 for element index: " + std::to_string(c.index)));
    ASSERT_TRUE(RollToEnd(reel));
    EXPECT_NEAR(Y(reel, c.index), -255, kFloatError);
    EXPECT_EQ(Calls("finish"), 1);
    EXPECT_FLOAT_EQ(reel->GetRollProgress(), 1);
    EXPECT_EQ(reel->GetRollStatus(), "已停止");
    EXPECT_TRUE(log.Contains("SlotMachine: 滚动完成"));
    EXPECT_TRUE(log.Contains("SlotMachine: 平滑停止完成，目标元素" + std::to_string(c.index) + "已停在奖励位置"));
    // The symbols keep their order: each sits a whole number of slots from the line.
    for (int i = 0; i < 5; ++i) {
      // The distance from the line is measured in slots, so the tolerance is divided by the slot
      // size as well.
      const float slots = (Y(reel, i) + 255) / 241;
      EXPECT_NEAR(slots, std::round(slots), kFloatError / 241) << i;
    }
    Object::DestroyImmediate(reelObject);
  }
}

TEST_F(SlotMachineTest, TheRollSettingsAreLogged) {
  auto* reel = MakeReel(5);
  // Without the random part the logged acceleration is exactly 500 and the whole line can be
  // compared.
  reel->m_AccelRandom = 0;  // the random part is 0 to 0
  reel->StopAtElement(2);
  reel->StartRoll();
  EXPECT_TRUE(log.Contains("SlotMachine: 开始滚动"));
  EXPECT_TRUE(log.Contains("SlotMachine: 滚动设置 - 目标元素位置: -255, 总距离: 723, 加速度: 500"));
  RollToEnd(reel);
  // Both numbers are 723 because the smooth stop begins only when the planned distance has been
  // travelled.
  EXPECT_TRUE(log.Contains("SlotMachine: 开始平滑停止 - TotalScrollDistance: 723 CurrentScrollPos: 723"));
}

TEST_F(SlotMachineTest, TheRandomPartOfTheAccelerationComesFromTheEngineSource) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(1);
  // The acceleration is the first number drawn after seeding, so a separate source with the same
  // seed must give exactly the same value.
  player().random().Seed(77);
  reel->StartRoll();
  const float first = reel->currentAccel();
  // A second StartRoll during a roll would be ignored and keep the old acceleration, so the first
  // roll has to be stopped.
  reel->StopRoll();
  player().random().Seed(77);
  reel->StartRoll();
  EXPECT_EQ(reel->currentAccel(), first);
  RandomSource same(77);
  EXPECT_EQ(first, 500 + same.Range(0.f, 150.f));
}

// The acceleration goes with the inverse square of the time: 14620 for one second, 14620 / 9 =
// 1624.44 for three. Times below one second are raised to one, but the log shows the time that was
// asked for.
TEST_F(SlotMachineTest, TheDurationSetsTheAcceleration) {
  struct Case {
    float seconds, acceleration;
    const char* logged;
  } cases[] = {
      {3, 1624.44f, "SlotMachine: 设置滚动时间: 3秒, 计算加速度: 1624.4445"},
      {1, 14620, "SlotMachine: 设置滚动时间: 1秒, 计算加速度: 14620"},
      {0.5f, 14620, "SlotMachine: 设置滚动时间: 0.5秒, 计算加速度: 14620"},
  };
  auto* reel = MakeReel(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    reel->SetRollDuration(c.seconds);
    EXPECT_NEAR(reel->m_Acceleration, c.acceleration, 0.01f);
    EXPECT_EQ(reel->m_TargetDuration, std::max(c.seconds, 1.f));
    EXPECT_TRUE(log.Contains(c.logged));
  }
}

// Each symbol is checked once per step; one callback for the step however
// many wrapped, and x and depth go back to 0.
TEST_F(SlotMachineTest, ASymbolBelowTheLowerLimitComesBackOneTurnHigher) {
  auto* reel = MakeReel(5);
  Transform* one = reelObject->transform()->GetChild(1);
  // The lower limit is -1002.1, so this symbol has to move more than 0.15 to wrap and the next one
  // more than 0.1. The check on `moved` makes sure that the first step takes both across.
  Transform* two = reelObject->transform()->GetChild(2);
  one->SetLocalPosition({7, -1001.95f, 3});
  two->SetLocalPosition({-4, -1002.0f, 2});
  reel->StopAtElement(0);
  reel->StartRoll();
  FixedStep();  // moves about 0.2
  const float moved = reel->currentScrollPos();
  ASSERT_GT(moved, 0.16f);
  EXPECT_EQ(Calls("change"), 1);
  // Wrapping adds a whole turn to the moved position instead of setting a fixed one, so the
  // spacing between symbols is kept.
  EXPECT_NEAR(one->localPosition().y, -1001.95f - moved + 1205, 1e-3);
  EXPECT_NEAR(two->localPosition().y, -1002.0f - moved + 1205, 1e-3);
  EXPECT_EQ(one->localPosition().x, 0);
  EXPECT_EQ(one->localPosition().z, 0);
  EXPECT_EQ(two->localPosition().x, 0);
  FixedStep();
  EXPECT_EQ(Calls("change"), 1);  // nothing wrapped in this step
}

// Forty steps leave the reel between slots in mid-roll. The snap sets the position outright, so it
// is compared exactly; with slots of 241 units only one of the five can be on the line.
TEST_F(SlotMachineTest, StopRollSnapsTheNearestSymbolOntoTheLine) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(3);
  reel->StartRoll();
  for (int i = 0; i < 40; ++i) FixedStep();
  ASSERT_TRUE(reel->IsRolling());
  reel->StopRoll();
  EXPECT_FALSE(reel->IsRolling());
  EXPECT_EQ(Calls("finish"), 1);
  int onLine = 0;
  for (int i = 0; i < 5; ++i) onLine += Y(reel, i) == -255.f;
  EXPECT_EQ(onLine, 1);
  EXPECT_TRUE(log.Contains("SlotMachine: 立即停止滚动"));
  EXPECT_TRUE(log.Contains("SlotMachine: 对齐到最近位置"));
  bool distanceLogged = false;
  // Only the beginning of the line is compared, since the distance depends on the random
  // acceleration.
  for (const auto& t : log.texts()) distanceLogged |= t.rfind("SlotMachine: 已对齐到最近元素，距离: ", 0) == 0;
  EXPECT_TRUE(distanceLogged);
  // Idle: ignored, no callback.
  reel->StopRoll();
  EXPECT_EQ(Calls("finish"), 1);
}

// The second start must change neither the distance travelled nor the acceleration drawn, and must
// not call onRollStart again.
TEST_F(SlotMachineTest, StartDuringARollWarnsAndLeavesItAlone) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(2);
  reel->StartRoll();
  for (int i = 0; i < 10; ++i) FixedStep();
  const float travelled = reel->currentScrollPos(), accel = reel->currentAccel();
  reel->StartRoll();
  EXPECT_TRUE(log.Contains("SlotMachine: 已经在滚动中！"));
  EXPECT_EQ(reel->currentScrollPos(), travelled);
  EXPECT_EQ(reel->currentAccel(), accel);
  EXPECT_EQ(Calls("start"), 1);
  ASSERT_TRUE(RollToEnd(reel));
  EXPECT_NEAR(Y(reel, 2), -255, kFloatError);
}

TEST_F(SlotMachineTest, AnIndexOutOfRangeKeepsThePreviousChoice) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(4);
  for (int bad : {-1, 5, 99}) {
    reel->StopAtElement(bad);
    EXPECT_TRUE(log.Contains("SlotMachine: 无效的元素索引: " + std::to_string(bad)));
    EXPECT_EQ(reel->m_DesiredStopElement, 4);
  }
  // Reading a position out of range gives the zero vector, so callers can't tell it from a symbol
  // that really is at the origin.
  EXPECT_EQ(reel->GetElementPosition(5), (Vector3{0, 0, 0}));
  EXPECT_EQ(reel->GetElementPosition(-1), (Vector3{0, 0, 0}));
}

// Without a chosen symbol there is nothing to stop on: the roll is refused.
TEST_F(SlotMachineTest, AStartWithoutAChosenSymbolIsRefused) {
  auto* reel = MakeReel(5);
  reel->StartRoll();
  EXPECT_FALSE(reel->IsRolling());
  EXPECT_EQ(Calls("start"), 0);
  EXPECT_TRUE(log.Contains("SlotMachine: 没有设置停止目标元素，无法开始滚动: -1"));
  EXPECT_FALSE(log.Contains("SlotMachine: 开始滚动"));
  for (int i = 0; i < 5; ++i) FixedStep();
  EXPECT_EQ(Calls("finish"), 0);
  EXPECT_EQ(Y(reel, 0), -255);
}

// The choice stays after a roll: the next one stops on the same symbol.
TEST_F(SlotMachineTest, TheNextRollStopsOnTheSameSymbol) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(3);
  reel->StartRoll();
  ASSERT_TRUE(RollToEnd(reel));
  reel->StartRoll();
  EXPECT_NEAR(reel->totalScrollDistance(), 1205, kFloatError);  // already on the line: one turn
  ASSERT_TRUE(RollToEnd(reel));
  EXPECT_NEAR(Y(reel, 3), -255, kFloatError);
  EXPECT_EQ(Calls("finish"), 2);
}

// A new choice during a roll, in any phase, lands the new symbol.
TEST_F(SlotMachineTest, ANewChoiceDuringARollLandsTheNewSymbol) {
  for (int stepsBefore : {1, 30, 60, 90, 120}) {
    for (int next : {0, 1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << stepsBefore << " steps, then " << next);
      auto* reel = MakeReel(5);
      reel->StopAtElement(2);
      reel->StartRoll();
      const float planned = reel->totalScrollDistance();
      for (int i = 0; i < stepsBefore && reel->IsRolling(); ++i) FixedStep();
      // A roll that is already over can't test a change during a roll, so this combination is
      // passed over, but its reel still has to go.
      if (!reel->IsRolling()) {
        Object::DestroyImmediate(reelObject);
        continue;
      }
      reel->StopAtElement(next);
      EXPECT_GE(reel->totalScrollDistance(), planned - kFloatError);
      EXPECT_LT(reel->totalScrollDistance(), planned + 1205);
      ASSERT_TRUE(RollToEnd(reel));
      EXPECT_NEAR(Y(reel, next), -255, kFloatError);
      EXPECT_EQ(Calls("finish"), 1);
      Object::DestroyImmediate(reelObject);
    }
  }
}

// Choosing the symbol the roll already stops on changes nothing, even when
// it lands exactly at the end of a turn.
TEST_F(SlotMachineTest, ChoosingTheSameSymbolAgainKeepsThePlan) {
  for (int index : {0, 2, 3}) {
    SCOPED_TRACE(index);
    auto* reel = MakeReel(5);
    reel->StopAtElement(index);
    reel->StartRoll();
    for (int i = 0; i < 30; ++i) FixedStep();
    const float planned = reel->totalScrollDistance();
    reel->StopAtElement(index);
    EXPECT_EQ(reel->totalScrollDistance(), planned);
    // Changing the field directly leaves the roll's plan alone but makes the next call see a
    // different choice. It then has to work the distance out again and arrive at the same plan,
    // within rounding.
    reel->m_DesiredStopElement = (index + 1) % 5;  // as a script may set the field
    reel->StopAtElement(index);
    EXPECT_NEAR(reel->totalScrollDistance(), planned, 0.5f);
    ASSERT_TRUE(RollToEnd(reel));
    EXPECT_NEAR(Y(reel, index), -255, kFloatError);
    Object::DestroyImmediate(reelObject);
  }
}

// One or two symbols can rest a whole turn below the line, where no wrap
// brings them back (nor, with the line high enough, the reel's recentring):
// the roll still ends with the chosen one on the line.
TEST_F(SlotMachineTest, ReelsOfOneOrTwoSymbolsEndOnTheLine) {
  for (float line : {-255.f, 0.f, 300.f}) {
    for (int count = 1; count <= 2; ++count) {
      for (int index = 0; index < count; ++index) {
        SCOPED_TRACE(testing::Message() << count << " symbols, stop on " << index << ", line at " << line);
        auto* reel = MakeReel(count);
        reel->SetRewardPosition(line);
        reel->StopAtElement(index);
        reel->StartRoll();
        ASSERT_TRUE(RollToEnd(reel));
        EXPECT_NEAR(Y(reel, index), line, kFloatError);
        EXPECT_EQ(Calls("finish"), 1);
        Object::DestroyImmediate(reelObject);
      }
    }
  }
}

// The new slot is 100 + 20 = 120, so the turn becomes 5 x 120 = 600 at once, while the symbols
// stay put until SetRewardPosition places them. Symbol 1 then lies at -100 - 120 = -220 and symbol
// 4, one slot above the line, at 20.
TEST_F(SlotMachineTest, DimensionsTakeEffectAtTheNextPlacement) {
  auto* reel = MakeReel(5);
  reel->SetElementDimensions(100, 20);
  EXPECT_TRUE(log.Contains("SlotMachine: 设置元素尺寸 - 高度: 100, 间距: 20"));
  EXPECT_EQ(Y(reel, 1), -496);  // not moved
  EXPECT_FLOAT_EQ(reel->scrollWheelSize(), 600);
  reel->SetRewardPosition(-100);
  EXPECT_TRUE(log.Contains("SlotMachine: 设置奖励位置: -100"));
  EXPECT_FLOAT_EQ(Y(reel, 0), -100);
  EXPECT_FLOAT_EQ(Y(reel, 1), -220);
  EXPECT_FLOAT_EQ(Y(reel, 4), 20);
  reel->StopAtElement(1);
  reel->StartRoll();
  ASSERT_TRUE(RollToEnd(reel));
  EXPECT_NEAR(Y(reel, 1), -100, kFloatError);
}

// A reset in mid-roll counts as the end of that roll, so onRollFinish is called once, and the
// symbols return to their first slots, not to the nearest ones.
TEST_F(SlotMachineTest, ResetEndsTheRollAndPutsTheSymbolsBack) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(2);
  reel->StartRoll();
  for (int i = 0; i < 25; ++i) FixedStep();
  reel->ResetToInitialPosition();
  EXPECT_TRUE(log.Contains("SlotMachine: 重置到初始位置"));
  EXPECT_FALSE(reel->IsRolling());
  EXPECT_EQ(Calls("finish"), 1);
  const float ys[] = {-255, -496, -737, 227, -14};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(Y(reel, i), ys[i]);
}

// Running: the speed never drops below the minimum, no step carries the
// travelled distance past the total, and the status follows the phase.
TEST_F(SlotMachineTest, TheRunningPhaseKeepsItsLimits) {
  auto* reel = MakeReel(5);
  EXPECT_EQ(reel->GetRollStatus(), "已停止");
  reel->StopAtElement(3);
  reel->StartRoll();
  std::vector<std::string> statuses;
  float lastSpeed = 0, lastStep = 0;
  // Watches the running phase only. The loop leaves when the roll ends, when the smooth stop
  // begins or when the whole distance has been travelled.
  while (reel->IsRolling() && !reel->isSmoothStopping()) {
    const float before = reel->currentScrollPos();
    FixedStep();
    if (!reel->IsRolling()) break;
    // A status is stored only when it differs from the last one, so the list shows the order of
    // the phases, not the number of steps.
    if (statuses.empty() || statuses.back() != reel->GetRollStatus()) statuses.push_back(reel->GetRollStatus());
    EXPECT_LE(reel->GetRollProgress(), 1.f);
    EXPECT_LE(reel->currentScrollPos(), reel->totalScrollDistance());
    // The minimum is checked only when the speed falls, because a roll starts from rest and is
    // below it while speeding up.
    if (reel->GetCurrentSpeed() < lastSpeed) {
      EXPECT_GE(reel->GetCurrentSpeed(), reel->m_MinSpeed);
    }
    lastStep = reel->currentScrollPos() - before;
    // A step without movement doesn't update the speed, so the comparison after the loop uses the
    // speed of a step that really moved.
    if (lastStep > 0) lastSpeed = reel->GetCurrentSpeed();
    if (reel->currentScrollPos() >= reel->totalScrollDistance()) break;
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"加速中", "减速中"}));
  EXPECT_EQ(reel->currentScrollPos(), reel->totalScrollDistance());
  // At full speed the last step would have gone past the total, so it covers less than speed times
  // step length.
  EXPECT_LT(lastStep, lastSpeed * Time::fixedDeltaTime());  // the last step was cut short
}

// With both parts of the acceleration at 0 the speed could never leave 0; the minimum of 50 is
// what gets the reel to its end.
TEST_F(SlotMachineTest, WithoutAccelerationTheReelStillGoesAtItsMinimumSpeed) {
  auto* reel = MakeReel(5);
  reel->m_Acceleration = 0;
  reel->m_AccelRandom = 0;
  reel->StopAtElement(2);
  reel->StartRoll();
  FixedStep();
  EXPECT_EQ(reel->GetCurrentSpeed(), 50);
  ASSERT_TRUE(RollToEnd(reel));
  EXPECT_NEAR(Y(reel, 2), -255, kFloatError);
}

// Callbacks may end the reel or start the next roll.
TEST_F(SlotMachineTest, CallbacksMayDestroyTheReelOrRollAgain) {
  auto* reel = MakeReel(5);
  Run(R"(
    rolls = 0
    slot.onRollFinish = function()
      rolls = rolls + 1
      if rolls < 3 then slot:StartRoll() end
    end
  )");
  reel->StopAtElement(1);
  reel->StartRoll();
  for (int i = 0; i < 3000 && reel->IsRolling(); ++i) FixedStep();
  EXPECT_FALSE(reel->IsRolling());
  EXPECT_TRUE(state().DoString("assert(rolls == 3, rolls)", "test"));

  // The first wrap of this roll destroys the reel from inside its own step. The `reel` pointer is
  // dead after that, so the test asks the scene by name.
  Run(R"(
    slot.onElementChange = function() Object.DestroyImmediate(slot.sceneObject) end
    slot:StartRoll()
  )");
  for (int i = 0; i < 200; ++i) FixedStep();
  EXPECT_EQ(SceneObject::Find("Reel"), nullptr);
}

TEST_F(SlotMachineTest, ADestroyedSymbolIsSkipped) {
  auto* reel = MakeReel(5);
  reel->StopAtElement(2);
  reel->StartRoll();
  for (int i = 0; i < 10; ++i) FixedStep();
  // Symbol 4 is the last child, so its removal doesn't shift the others and GetChild(2) below is
  // still the chosen symbol.
  Object::DestroyImmediate(reelObject->transform()->GetChild(4)->sceneObject());
  ASSERT_TRUE(RollToEnd(reel));
  EXPECT_NEAR(Y(reel, 2), -255, kFloatError);
  EXPECT_EQ(reel->GetElementPosition(4), (Vector3{0, 0, 0}));
  // The chosen one gone: the roll ends rather than waiting for it.
  reel->StartRoll();
  for (int i = 0; i < 10; ++i) FixedStep();
  Object::DestroyImmediate(reelObject->transform()->GetChild(2)->sceneObject());
  EXPECT_TRUE(RollToEnd(reel));
  // Losing the chosen symbol still counts as a finish, so scripts that wait for the callback
  // aren't left hanging.
  EXPECT_EQ(Calls("finish"), 2);
}

// The scripts' face: fields, operations, a position as a table.
TEST_F(SlotMachineTest, ScriptsDriveTheReel) {
  MakeReel(5, false);
  Run(R"(
    slot:SetContent()
    assert(slot:GetElementCount() == 5)
    local p = slot:GetElementPosition(3)
    assert(p.x == 0 and p.y == 227 and p.z == 0, p.y)
    assert(slot:GetRollStatus() == "已停止")
    assert(slot.m_RewardPositionY == -255 and slot.m_MinRollCycles == 3 and slot.m_DesiredStopElement == -1)
    slot.m_AccelRandom = 0
    slot:SetRollDuration(2)
    slot:StopAtElement(2)
    slot:StartRoll()
    assert(slot:IsRolling() and slot:GetRollProgress() == 0 and slot:GetCurrentSpeed() == 0)
  )");
  // Six seconds of frames, well over the two-second duration set above.
  StepFrames(300, 0.02f);
  Run(R"(
    assert(not slot:IsRolling() and slot:GetRollProgress() == 1)
    assert(math.abs(slot:GetElementPosition(2).y + 255) < 0.05)
    assert(calls.start == 1 and calls.finish == 1 and calls.change > 0, calls.change)
    slot.onRollFinish = nil
    assert(slot.onRollFinish == nil)
  )");
}

// Over random seeds, choices, symbol counts, reward lines and step lengths: every
// undisturbed roll ends with the chosen symbol on the line, calls
// onRollFinish once, and never reports progress above 1.
TEST_F(SlotMachineTest, EveryUndisturbedRollEndsOnTheChosenSymbol) {
  // The seed is fixed, so each run of the test sees the same rounds. Adding or moving a draw
  // changes the values of those that follow.
  RandomSource dice(20270104);
  for (int round = 0; round < 100; ++round) {
    const int count = static_cast<int>(dice.Range(int64_t{1}, int64_t{9}));
    // The upper end of the range has to be exclusive, since an index equal to the count would be
    // refused.
    const int choice = static_cast<int>(dice.Range(int64_t{0}, int64_t{count}));
    const uint64_t seed = dice.Bits();
    const float fixedStep = dice.Range(0.005f, 0.05f);
    const float duration = dice.Range(0.5f, 5.f);
    const float line = dice.Range(-600.f, 600.f);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << count << " symbols, stop on " << choice
                                    << ", seed " << seed << ", step " << fixedStep << ", duration " << duration
                                    << ", line " << line);
    // FixedStep reads this value at each call, so the frames it steps stay exactly one fixed step
    // long whatever was drawn.
    Time::SetFixedDeltaTime(fixedStep);
    player().random().Seed(seed);
    auto* reel = MakeReel(count);
    reel->SetRewardPosition(line);
    // Odd rounds take their acceleration from a duration, with draws below one second raised to
    // one; even rounds keep the default acceleration.
    if (round % 2) reel->SetRollDuration(duration);
    // Start from a rest the last roll left, not only from the slots.
    const int warmUp = static_cast<int>(dice.Range(int64_t{0}, int64_t{count}));
    reel->StopAtElement(warmUp);
    reel->StartRoll();
    ASSERT_TRUE(RollToEnd(reel));
    // The warm-up roll has called onRollFinish too, so the count is cleared before the roll under
    // test.
    Run("calls.finish = 0");
    reel->StopAtElement(choice);
    reel->StartRoll();
    int steps = 0;
    bool progressOk = true;
    // Steps by hand instead of using RollToEnd, so that the progress can be checked after each
    // step; the same limit of 20000 applies.
    while (reel->IsRolling() && steps < 20000) {
      FixedStep();
      ++steps;
      progressOk &= reel->GetRollProgress() <= 1.f;
    }
    ASSERT_FALSE(reel->IsRolling());
    EXPECT_TRUE(progressOk);
    EXPECT_NEAR(Y(reel, choice), reel->m_RewardPositionY, kFloatError);
    EXPECT_EQ(Calls("finish"), 1);
    Object::DestroyImmediate(reelObject);
  }
}

}  // namespace
