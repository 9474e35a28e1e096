// A drop-down under a player's taps: the list opens over the canvas, a tap
// on a row chooses it, a tap beside the list closes it; with a template
// the rows are copies of its item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_scene.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/text/text.h"

using namespace engine;

namespace {

class DropdownInputTest : public controlstest::ControlSceneTest {
 protected:
  void SetUp() override {
    SceneObject* go = MakeBox(nullptr, "Servers", 100, 600, 200, 40);
    dropdown = go->AddComponent<Dropdown>();
    SceneObject* label = SceneObject::Create("Label", true);
    label->transform()->SetParent(go->transform(), false);
    caption = label->AddComponent<Text>();
    caption->hitTarget = false;
    dropdown->captionText = caption;
    dropdown->AddOptions(std::vector<std::string>{"ann", "qa", "prod"});
    dropdown->onValueChanged.AddListener([this](int v) { seen.push_back(v); });
    Step();
  }
  void TearDown() override { player().Shutdown(); }

  // Row i of the plain list: 40 tall, just below the drop-down.
  Vector2 Row(int i) const { return {150, 600 - 40.f * static_cast<float>(i) - 20}; }

  Dropdown* dropdown = nullptr;
  Text* caption = nullptr;
  std::vector<int> seen;
};

TEST_F(DropdownInputTest, ATapOpensTheListAndATapOnARowChoosesIt) {
  EXPECT_EQ(caption->text(), "ann");
  Tap({150, 620});
  ASSERT_TRUE(dropdown->isShown());
  SceneObject* list = dropdown->shownList();
  ASSERT_EQ(list->transform()->childCount(), 3);
  EXPECT_EQ(list->transform()->GetChild(2)->sceneObject()->name, "Item 2: prod");
  EXPECT_EQ(list->transform()->GetChild(1)->Find("Item Label")->sceneObject()->GetComponent<Text>()->text(), "qa");

  Tap(Row(2));
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_EQ(seen, (std::vector<int>{2}));
  EXPECT_EQ(caption->text(), "prod");
  EXPECT_FALSE(dropdown->isShown());
  Step();
  EXPECT_EQ(SceneObject::Find("Dropdown List"), nullptr);
  EXPECT_EQ(SceneObject::Find("Blocker"), nullptr);

  // The same row again: no change, no report.
  Tap({150, 620});
  Tap(Row(2));
  EXPECT_EQ(seen, (std::vector<int>{2}));
}

TEST_F(DropdownInputTest, ATapBesideTheListClosesItAndChoosesNothing) {
  Tap({150, 620});
  ASSERT_TRUE(dropdown->isShown());
  Tap({1500, 100});
  EXPECT_FALSE(dropdown->isShown());
  EXPECT_TRUE(seen.empty());
  // A tap on the drop-down while open closes it too.
  Tap({150, 620});
  Tap({150, 620});
  EXPECT_FALSE(dropdown->isShown());
}

TEST_F(DropdownInputTest, NothingOpensWhenItCannotBeUsed) {
  dropdown->SetInteractable(false);
  Tap({150, 620});
  EXPECT_FALSE(dropdown->isShown());
  dropdown->SetInteractable(true);
  dropdown->ClearOptions();
  Tap({150, 620});
  EXPECT_FALSE(dropdown->isShown());
}

TEST_F(DropdownInputTest, TemplateRowsAreCopiesOfItsItem) {
  // Template > Item (Toggle) > Item Label (Text); inactive until shown.
  SceneObject* tmpl = MakeBox(dropdown->sceneObject(), "Template", 100, 400, 200, 200);
  SceneObject* item = MakeBox(tmpl, "Item", 100, 560, 200, 40);
  auto* toggle = item->AddComponent<Toggle>();
  (void)toggle;
  SceneObject* label = SceneObject::Create("Item Label", true);
  label->transform()->SetParent(item->transform(), false);
  auto* labelText = label->AddComponent<Text>();
  labelText->hitTarget = false;
  tmpl->SetActive(false);
  dropdown->listTemplate = tmpl->uiRect();
  dropdown->itemText = labelText;
  dropdown->SetValueQuietly(1);
  Step();

  Tap({150, 620});
  ASSERT_TRUE(dropdown->isShown());
  SceneObject* list = dropdown->shownList();
  EXPECT_TRUE(list->activeSelf());
  EXPECT_FALSE(tmpl->activeSelf());  // the template itself stays hidden
  // The copied item stays as the hidden original; a row per option follows it.
  Transform* rows = list->transform();
  ASSERT_EQ(rows->childCount(), 4);
  EXPECT_FALSE(rows->GetChild(0)->sceneObject()->activeSelf());
  for (int i = 0; i < 3; ++i) {
    SceneObject* row = rows->GetChild(i + 1)->sceneObject();
    EXPECT_EQ(row->transform()->Find("Item Label")->sceneObject()->GetComponent<Text>()->text(),
              dropdown->options[static_cast<size_t>(i)].text);
    EXPECT_EQ(row->GetComponent<Toggle>()->isOn(), i == 1) << i;
  }
  // The rows lie where the template's item does (all at one place here):
  // the top-most copy is the last row.
  Tap({150, 580});
  EXPECT_EQ(dropdown->value(), 2);
  EXPECT_FALSE(dropdown->isShown());
}

}  // namespace
