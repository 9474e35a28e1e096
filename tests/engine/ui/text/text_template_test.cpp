// Texts and labels placed in object templates: every setting loads by its
// description and survives a copy.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/text/rich_text_label.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Loads a panel with a Text and a RichTextLabel from JSON, instantiates it, copies that instance,
// and checks the same settings on both. A value lost in loading shows up under the "loaded" trace,
// one lost in copying only under "copied". The component types must be registered before the
// template is loaded, which the fixture does in its constructor.
constexpr const char* kTemplate = R"({
  "name": "Panel",
  "children": [
    {"name": "Title", "components": [{"type": "Text", "fields": {
      "text": "Hello <b>you</b>", "fontSize": 26, "fontStyle": "BoldAndItalic", "alignment": "LowerRight",
      "lineSpacing": 1.5, "supportRichText": false, "horizontalOverflow": "Overflow",
      "verticalOverflow": "Overflow", "bestFit": true, "bestFitMinSize": 12,
      "bestFitMaxSize": 30, "color": [1, 0, 0, 1]}}]},
    {"name": "Notice", "components": [{"type": "RichTextLabel", "fields": {
      "text": "<link=\"a\">here</link>", "fontSize": 20, "alignment": "MiddleCenter"}}]}
  ]
})";

class TextTemplateTest : public testsupport::PlayerTest {
 protected:
  // The loader finds "Text" and "RichTextLabel" by name, so they have to be registered before a
  // test body runs.
  TextTemplateTest() { RegisterUiComponents(); }
};

}  // namespace

TEST_F(TextTemplateTest, SettingsLoadAndAreCopied) {
  std::string error;
  auto prefab = LoadObjectTemplate(kTemplate, "Panel", &error);
  ASSERT_TRUE(prefab) << error;
  SceneObject* panel = Instantiate(prefab.get());
  // Made from the live panel, not from the template, so the settings pass through a second copy.
  SceneObject* copy = Instantiate(panel);
  for (SceneObject* root : {panel, copy}) {
    SCOPED_TRACE(root == panel ? "loaded" : "copied");
    auto* t = root->transform()->Find("Title")->sceneObject()->GetComponent<Text>();
    ASSERT_TRUE(t);
    // The tags stay in the stored string although rich text is off for this component.
    EXPECT_EQ(t->text(), "Hello <b>you</b>");
    EXPECT_EQ(t->fontSize(), 26);
    EXPECT_EQ(t->fontStyle(), FontStyle::BoldAndItalic);
    EXPECT_EQ(t->alignment(), TextAlign::LowerRight);
    EXPECT_FLOAT_EQ(t->lineSpacing(), 1.5f);
    EXPECT_FALSE(t->supportRichText());
    EXPECT_EQ(t->horizontalOverflow(), HorizontalWrapMode::Overflow);
    EXPECT_EQ(t->verticalOverflow(), VerticalWrapMode::Overflow);
    EXPECT_TRUE(t->bestFit());
    EXPECT_EQ(t->bestFitMinSize(), 12);
    EXPECT_EQ(t->bestFitMaxSize(), 30);
    EXPECT_EQ(t->color(), (Color{1, 0, 0, 1}));
    auto* l = root->transform()->Find("Notice")->sceneObject()->GetComponent<RichTextLabel>();
    ASSERT_TRUE(l);
    EXPECT_EQ(l->fontSize(), 20);
    EXPECT_EQ(l->alignment(), TextAlign::MiddleCenter);
    // The count comes from the <link> tag in the label's text; no field in the template sets it.
    EXPECT_EQ(l->linkCount(), 1);
  }
}
