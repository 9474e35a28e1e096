// The high striker as the scripts drive it: the threshold rule, the eight
// right-aligned digits, the meter, rolling and settling digits with their
// times, the skip mode and animEnd, and the threshold asset.
#include "shell/minigames/high_strike_bridge.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ui/script_bound_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/ui/text/text.h"

namespace {

using engine::SceneObject;

// Exercises a score meter with ten bars and eight digit labels through one component, called both
// from C++ and from Lua. The fixture builds the scene and a Lua table `ended` that gets the clock
// time of each animEnd call. Tests then call Play, step frames of 1/60 s and read bars and labels
// back from the scene. Durations are counted from a clock value read just before Play, so no frame
// may be stepped between the two. The last test needs no scene: it creates the threshold asset
// from JSON text.
constexpr float kFrame = 1.f / 60;

// gtest constructs a fixture object for each test, so a test may change the config, start index or
// curve without affecting the next one.
class HighStrikeTest : public scriptbound::ScriptBoundTest {
 protected:
  HighStrikeTest() {
    SceneObject* root = SceneObject::Create("Striker", true);
    root->transform()->SetParent(canvas->transform(), false);
    SceneObject* bars = SceneObject::Create("Bars", true);
    bars->transform()->SetParent(root->transform(), false);
    // Ten bars are more than the thresholds can ask for with the default start index (5 + 3 = 8),
    // so a count that is too high still shows.
    for (int i = 0; i < 10; ++i)
      SceneObject::Create("Bar" + std::to_string(i), true)->transform()->SetParent(bars->transform(), false);
    SceneObject* digits = SceneObject::Create("Digits", true);
    digits->transform()->SetParent(root->transform(), false);
    for (int i = 0; i < 8; ++i) {
      SceneObject* label = SceneObject::Create("D" + std::to_string(i), true);
      label->transform()->SetParent(digits->transform(), false);
      // The question mark is neither a digit nor a minus sign, so a label that Play leaves
      // unwritten stands out in Shown().
      label->AddComponent<engine::Text>()->SetText("?");
    }
    bridge = root->AddComponent<shell::HighStrikeBridge>();
    bridge->bars = bars->transform();
    bridge->scoresTrans = digits->transform();
    bridge->config = std::make_shared<shell::HammerAnimationConfig>();
    bridge->config->levelConfig = {100, 200, 300};
    Run(R"(
      striker = SceneObject.Find("Striker"):GetComponent("HighStrikeBridge")
      ended = {}
      striker.animEnd = function() ended[#ended + 1] = Time.time end
    )");
    // This frame puts the clock one frame past its beginning, which is the extra 1/60 that the
    // skip test subtracts.
    Step(kFrame);
  }
  std::string Shown() const {
    std::string out;
    for (int i = 0; i < 8; ++i)
      out += bridge->scoresTrans->GetChild(i)->sceneObject()->GetComponent<engine::Text>()->text();
    return out;
  }
  int Lit() const {
    int n = 0;
    for (int i = 0; i < bridge->bars->childCount(); ++i) n += bridge->bars->GetChild(i)->sceneObject()->activeSelf();
    return n;
  }
  // Lit bars are the bottom ones, none missing between.
  bool LitFromTheBottom() const {
    // The bottom bar is the last child. With 3 of 10 lit, children 9, 8 and 7 must be active; as
    // Lit() counts the whole meter, no other bar can then be lit.
    const int n = Lit(), count = bridge->bars->childCount();
    for (int k = 0; k < n; ++k)
      if (!bridge->bars->GetChild(count - 1 - k)->sceneObject()->activeSelf()) return false;
    return true;
  }
  // The scene object owns the component, so this pointer dangles once "Striker" is destroyed.
  shell::HighStrikeBridge* bridge = nullptr;
};

struct BarCase {
  int score;
  int bars;
};

class HighStrikeBarTest : public HighStrikeTest, public ::testing::WithParamInterface<BarCase> {};

// The height is startIndex (5 by default) plus the index of the first threshold strictly above the
// score. A score of 100 passes the first threshold and gives 5 + 1 = 6; 300 passes all three and
// gives 8.
TEST_P(HighStrikeBarTest, TheFirstThresholdAboveTheScorePicksTheHeight) {
  const BarCase& c = GetParam();
  EXPECT_EQ(bridge->BarCount(c.score), c.bars);
  // Checked before Play, so the line has to come from BarCount itself.
  EXPECT_TRUE(log.Contains("stop index = " + std::to_string(c.bars)));
  bridge->Play(c.score, true);
  EXPECT_EQ(Lit(), c.bars);
  EXPECT_TRUE(LitFromTheBottom());
}

const BarCase kBars[] = {{50, 5}, {100, 6}, {199, 6}, {250, 7}, {300, 8}, {999, 8}, {-7, 5}};
// Cases are named by index because a test name can't hold the minus sign of -7.
INSTANTIATE_TEST_SUITE_P(Thresholds, HighStrikeBarTest, ::testing::ValuesIn(kBars),
                         [](const auto& info) { return "score" + std::to_string(info.index); });

TEST_F(HighStrikeTest, AnEmptyOrMissingThresholdListLightsStartIndexBars) {
  bridge->config->levelConfig.clear();
  // With no thresholds there is nothing to add, so the score has no influence; a null config
  // counts as an empty list.
  EXPECT_EQ(bridge->BarCount(12345), 5);
  bridge->config = nullptr;
  bridge->startIndex = 3;
  EXPECT_EQ(bridge->BarCount(0), 3);
  bridge->startIndex = 40;  // more than the template holds: every bar, nothing beyond
  bridge->Play(1, true);
  EXPECT_EQ(Lit(), 10);
}

// Short scores are filled with zeros on the left and long ones lose their leading digits:
// 123456789 shows its last eight. The minus sign takes a slot like a digit.
TEST_F(HighStrikeTest, DigitsAreRightAlignedInEightSlots) {
  const std::pair<int, std::string> cases[] = {
      {1234, "00001234"}, {0, "00000000"}, {99999999, "99999999"}, {123456789, "23456789"}, {-42, "00000-42"}};
  for (const auto& [score, shown] : cases) {
    bridge->Play(score, true);
    EXPECT_EQ(Shown(), shown) << score;
  }
  bridge->scores.clear();
  EXPECT_EQ(bridge->Digit(7), "0");
}

// `scores` keeps the bare text "250"; the padding appears only in the labels. After 29 frames the
// half second isn't over, and the 30th completes it.
TEST_F(HighStrikeTest, SkipShowsTheEndAtOnceAndCallsBackHalfASecondLater) {
  Run("striker:Play(250, true)");
  EXPECT_EQ(Shown(), "00000250");
  EXPECT_EQ(Lit(), 7);
  EXPECT_EQ(bridge->scores, "250");
  StepFrames(29);
  Run("assert(#ended == 0)");
  Step(kFrame);
  Run("assert(#ended == 1 and math.abs(ended[1] - 0.5 - 1/60) < 1e-4, ended[1])");
}

// The final score has no 9, so a 9 in any label could only come from a rolling digit.
TEST_F(HighStrikeTest, TheFullAnimationRisesByTheCurveRollsWithoutNinesAndEnds) {
  bridge->curve = {{0, 0, 0, 0}, {1, 1, 0, 0}};  // eases in and out
  const double start = engine::Time::timeAsDouble();
  Run("striker:Play(1234, false)");
  EXPECT_EQ(Shown(), "00000000");
  EXPECT_EQ(Lit(), 0);
  const std::string final = "00001234";
  int lastLit = 0;
  bool sawNine = false;
  for (int frame = 0; frame < 200; ++frame) {
    Step(kFrame);
    const double t = engine::Time::timeAsDouble() - start;
    const std::string shown = Shown();
    sawNine |= shown.find('9') != std::string::npos;
    EXPECT_GE(Lit(), lastLit) << "a lit bar went out at " << t;
    EXPECT_TRUE(LitFromTheBottom());
    lastLit = Lit();
    // Halfway through the meter the curve is halfway: 4 of 8 bars.
    if (frame == 59) {
      EXPECT_EQ(Lit(), 4);
    }
    // The first label settles at 1.25 s, so the full number must not be readable before 1.1 s.
    if (t < 1.1) {
      EXPECT_NE(shown, final);
    }
  }
  EXPECT_FALSE(sawNine);
  EXPECT_EQ(Shown(), final);
  EXPECT_EQ(Lit(), 8);
  // The last label settles at 2.125 s; animEnd half a second later.
  Run("assert(#ended == 1, #ended)");
  // The lower limit is 2.125 + 0.5 s; three frames are allowed on top because changes are seen
  // only at frame steps.
  Run("local took = ended[1] - " + std::to_string(start) + "; assert(took >= 2.625 and took < 2.625 + 3 / 60, took)");
}

TEST_F(HighStrikeTest, EachLabelSettlesOnItsTimeAndAnimEndFollowsTheLastByHalfASecond) {
  // Rolling shows 0 to 8 only, so a 9 is a settled label.
  const double start = engine::Time::timeAsDouble();
  bridge->Play(99999999, false);
  // -1 marks a label not yet settled; the first 9 seen fixes its time, and from then on it must
  // stay 9.
  std::vector<double> settled(8, -1);
  for (int frame = 0; frame < 200; ++frame) {
    Step(kFrame);
    const double t = engine::Time::timeAsDouble() - start;
    const std::string shown = Shown();
    for (int j = 0; j < 8; ++j) {
      if (shown[j] == '9' && settled[j] < 0) settled[j] = t;
      if (settled[j] >= 0) {
        EXPECT_EQ(shown[j], '9') << "label " << j << " changed after settling";
      }
    }
  }
  for (int j = 0; j < 8; ++j) {
    // Label 0 is due at 1.25 s and label 7 at 2.125 s, one every eighth of a second from the left.
    const double expected = 1.125 + 0.125 * (j + 1);
    // Within two frames: one to see the roll end, one for the step's start.
    EXPECT_GE(settled[j], expected - 1e-6) << j;
    EXPECT_LE(settled[j], expected + 2 * kFrame + 1e-6) << j;
    if (j > 0) {
      EXPECT_GT(settled[j], settled[j - 1]) << j;
    }
  }
  Run("assert(#ended == 1, #ended)");
  Run("local took = ended[1] - " + std::to_string(start) + "; assert(math.abs(took - " +
      std::to_string(settled[7] + 0.5) + ") < 1.5 / 60, took)");
}

// One second in, no label has settled yet. The five seconds that follow run well past the 2.625 s
// at which animEnd would have come.
TEST_F(HighStrikeTest, ABridgeDestroyedMidAnimationStopsQuietly) {
  bridge->Play(300, false);
  StepFrames(60);
  SceneObject::DestroyImmediate(SceneObject::Find("Striker"));
  StepFrames(300);
  Run(R"(assert(#ended == 0))");
}

TEST(HammerAnimationConfigAsset, ReadsItsListAndSaysWhatIsWrong) {
  shell::RegisterHammerAnimationConfig();
  std::string error;
  auto asset = engine::CreateAsset("HammerAnimationConfig", "levels", R"({"levelConfig": [100, 200, 300]})", &error);
  auto* config = dynamic_cast<shell::HammerAnimationConfig*>(asset.get());
  ASSERT_NE(config, nullptr) << error;
  EXPECT_EQ(config->levelConfig, (std::vector<int>{100, 200, 300}));
  EXPECT_EQ(config->name, "levels");
  // List positions in the messages count from 0, and 9999999999 is refused because it exceeds the
  // 32-bit maximum of 2147483647.
  const std::pair<const char*, const char*> bad[] = {
      {"[1, 2]", "HammerAnimationConfig 'levels': not a JSON object"},
      {R"({"levelConfig": 5})", "HammerAnimationConfig 'levels': levelConfig is not a list"},
      {R"({"levelConfig": [1, "2"]})", "HammerAnimationConfig 'levels': levelConfig[1] is not a 32-bit whole number"},
      {R"({"levelConfig": [1, 9999999999]})",
       "HammerAnimationConfig 'levels': levelConfig[1] is not a 32-bit whole number"},
  };
  for (const auto& [bytes, message] : bad) {
    // The string is shared by the cases, so it is emptied to keep one message from passing for the
    // next.
    error.clear();
    EXPECT_EQ(engine::CreateAsset("HammerAnimationConfig", "levels", bytes, &error), nullptr) << bytes;
    EXPECT_EQ(error, message);
  }
  EXPECT_TRUE(engine::AssetTypeReadsFile("HammerAnimationConfig", "Config/hammer.json"));
  EXPECT_EQ(engine::DefaultAssetTypeForFile("notes.json"), "TextResource");  // other JSON stays text
}

}  // namespace
