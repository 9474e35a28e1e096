// The effects and UIText placed in an object template: their fields load
// by name and copy with the object.
#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "engine/assets/builtin_resources.h"
#include "engine/templates/instantiate.h"
#include "shell/ui/effects/vh_gradient.h"
#include "shell/ui/effects/vh_grey_image_and_text.h"
#include "shell/ui/effects/vh_skewed_image.h"
#include "shell/ui/text/ui_text.h"

using namespace engine;

namespace {

class EffectsTemplateTest : public effectstest::EffectsTest {
 protected:
  // Writes the template into the fixture's package and makes that package current before a test
  // body runs, since BuiltinResources::Load finds "Reward" by its short name, without the
  // Resources folder or the .prefab ending.
  EffectsTemplateTest() {
    package.Write("Resources/Reward.prefab", R"({"name": "Reward", "ui": true,
      "components": [{"type": "VHGreyImageAndText"}],
      "children": [
        {"name": "Ribbon", "components": [
          {"type": "VHSkewedImage", "fields": {"color": "#FF8000FF", "SkewVector": [10, 0]}}]},
        {"name": "Title", "components": [
          {"type": "UIText", "fields": {"text": "Grand prize", "bestFit": true,
                                         "bestFitMinSize": 12, "bestFitMaxSize": 30}},
          {"type": "VHGradient", "fields": {"topColor": "#FFFF00FF", "bottomColor": [1, 0, 0, 1]}}]}]})");
    Package::SetCurrent(Package::Open(package.str(), nullptr));
  }
};

// Runs on the loaded template and again on its copy, so a field lost in copying fails the same
// checks as one lost in loading. Its ASSERTs return from this function only; the test goes on with
// its next line.
void ExpectReward(const SceneObject& reward) {
  EXPECT_TRUE(reward.GetComponent<shell::VHGreyImageAndText>());
  auto* ribbon = reward.transform()->Find("Ribbon")->sceneObject()->GetComponent<shell::VHSkewedImage>();
  ASSERT_TRUE(ribbon);
  EXPECT_EQ(ribbon->skewVector(), (Vector2{10, 0}));
  // #FF8000FF holds 0x80 = 128 for green, so the exact value is 128 / 255 (about 0.502), not 0.5.
  EXPECT_EQ(ribbon->color(), (Color{1, 128 / 255.f, 0, 1}));
  const SceneObject* title = reward.transform()->Find("Title")->sceneObject();
  auto* text = title->GetComponent<shell::UIText>();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "Grand prize");
  EXPECT_TRUE(text->bestFit());
  EXPECT_EQ(text->bestFitMinSize(), 12);
  EXPECT_EQ(text->bestFitMaxSize(), 30);
  auto* gradient = title->GetComponent<shell::VHGradient>();
  ASSERT_TRUE(gradient);
  // The template gives topColor as a hex string and bottomColor as four numbers; both forms must
  // arrive as a Color.
  EXPECT_EQ(gradient->topColor, (Color{1, 1, 0, 1}));
  EXPECT_EQ(gradient->bottomColor, (Color{1, 0, 0, 1}));
}

}  // namespace

TEST_F(EffectsTemplateTest, FieldsLoadByNameAndCopy) {
  auto reward = BuiltinResources::Load<SceneObject>("Reward");
  ASSERT_TRUE(reward);
  ExpectReward(*reward);
  SceneObject* copy = Instantiate(reward.get());
  ASSERT_TRUE(copy);
  ExpectReward(*copy);
}
