// The scroll view, scrollbar, input field and drop-down loaded from an
// object template: references inside it, enums by name, and copies that
// keep working on their own parts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Reference paths start below the panel itself, so List names its own child as List/Content, and
// it can point at Bar although Bar comes later in the text. The checks depend on the sizes: an
// 800-high view over 2400-high content shows a third of it. Content is pinned to the view's top
// edge and stretched to its width. The field's text is one character over its limit.
const char* kPanel = R"({
  "name": "Panel", "ui": true,
  "children": [
    {"name": "List", "components": [
      {"type": "UiRect", "fields": {"sizeDelta": [400, 800]}},
      {"type": "ScrollView", "fields": {
        "content": {"ref": "List/Content", "component": "UiRect"},
        "horizontal": false, "movementType": "Clamped", "decelerationRate": 0.5, "scrollSensitivity": 12,
        "verticalScrollbar": {"ref": "Bar", "component": "Scrollbar"}}}],
     "children": [{"name": "Content", "components": [{"type": "UiRect", "fields": {
        "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 2400]}}]}]},
    {"name": "Bar", "components": [
      {"type": "UiRect", "fields": {"sizeDelta": [20, 800]}},
      {"type": "Scrollbar", "fields": {
        "handleRect": {"ref": "Bar/Handle", "component": "UiRect"}, "direction": "TopToBottom",
        "numberOfSteps": 0}}],
     "children": [{"name": "Handle"}]},
    {"name": "Field", "components": [
      {"type": "InputField", "fields": {
        "textComponent": {"ref": "Field/Text"}, "contentType": "Password", "characterLimit": 6,
        "text": "secret!"}}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]}]}
  ]
})";

class ControlTemplateTest : public testsupport::PlayerTest {
 protected:
  ControlTemplateTest() { RegisterUiComponents(); }
  // Returns the component at a path below root, or null when no object is there, so a caller can
  // assert several results at once before using them.
  template <class C>
  static C* Find(SceneObject* root, const char* path) {
    Transform* t = root->transform()->Find(path);
    return t ? t->sceneObject()->GetComponent<C>() : nullptr;
  }
};

TEST_F(ControlTemplateTest, FieldsReferencesAndEnumsLoadAndCopiesUseTheirOwnParts) {
  std::string error;
  auto prefab = LoadObjectTemplate(kPanel, "Panel", &error);
  ASSERT_TRUE(prefab) << error;
  // Two copies come from one prefab, so a reference that stayed on the prefab or went to the other
  // copy would show.
  SceneObject* a = Instantiate(prefab.get());
  SceneObject* b = Instantiate(prefab.get());
  ASSERT_TRUE(a && b);
  auto* view = Find<ScrollView>(a, "List");
  auto* bar = Find<Scrollbar>(a, "Bar");
  auto* field = Find<InputField>(a, "Field");
  ASSERT_TRUE(view && bar && field);
  EXPECT_EQ(view->content.Get(), a->transform()->Find("List/Content"));
  EXPECT_EQ(view->movementType, ScrollView::MovementType::Clamped);
  EXPECT_FALSE(view->horizontal);
  EXPECT_FLOAT_EQ(view->decelerationRate, 0.5f);
  EXPECT_FLOAT_EQ(view->scrollSensitivity, 12);
  EXPECT_EQ(view->verticalScrollbar(), bar);
  EXPECT_EQ(bar->direction(), Scrollbar::Direction::TopToBottom);
  EXPECT_EQ(bar->handleRect(), a->transform()->Find("Bar/Handle"));
  EXPECT_EQ(field->contentType(), ContentType::Password);
  // The limit of 6 cuts the seventh character, the exclamation mark. The field keeps the plain
  // text while its Text child gets the mask.
  EXPECT_EQ(field->text(), "secret");
  EXPECT_EQ(Find<Text>(a, "Field/Text")->text(), "******");

  // Each copy's scrollbar moves its own view.
  Step();
  // The bar's size is the visible share of the content, 800 / 2400, read after a Step has run.
  EXPECT_NEAR(bar->size(), 1.f / 3, 1e-5f);
  EXPECT_FLOAT_EQ(bar->value(), 1);  // the view's own position, whichever way the bar runs
  // Both bars are moved before either view is read: if the copies shared a view, the later 0.5
  // would replace the 0 expected in the first.
  bar->SetValue(0);
  Find<Scrollbar>(b, "Bar")->SetValue(0.5f);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0, 1e-5f);
  EXPECT_NEAR(Find<ScrollView>(b, "List")->verticalNormalizedPosition(), 0.5f, 1e-5f);
}

// A position is no argument a listener method takes: such a listener is
// refused with the reason, a constant one is fine.
TEST_F(ControlTemplateTest, ValueChangedListenersTakeConstantsOnly) {
  SceneObject* go = SceneObject::Create("List", true);
  auto* view = go->AddComponent<ScrollView>();
  SceneObject* other = SceneObject::Create("Other", true);
  std::string error;
  // The true asks for the event's own argument to be passed on, and its type is checked when the
  // listener is added, not when the event fires. The second call gives false there and a fixed
  // bool instead, so the {0, 1} given to Invoke does not reach SetActive.
  EXPECT_FALSE(AddPersistentListener(view->onValueChanged, other, "SetActive", {}, true, &error));
  EXPECT_EQ(error, "method 'SceneObject.SetActive' takes bool, but the event passes Vector2");
  EXPECT_TRUE(AddPersistentListener(view->onValueChanged, other, "SetActive", FieldValue::Of(false), false, &error)) << error;
  view->onValueChanged.Invoke({0, 1});
  EXPECT_FALSE(other->activeSelf());
}

TEST_F(ControlTemplateTest, AWrongEnumNameIsAnErrorNamingTheField) {
  std::string text = kPanel;
  // Nine is the length of Clamped with its quotes, so the JSON stays well formed and only the enum
  // name is wrong.
  text.replace(text.find("\"Clamped\""), 9, "\"Sticky\"");
  std::string error;
  EXPECT_FALSE(LoadObjectTemplate(text, "Panel", &error));
  EXPECT_NE(error.find("movementType"), std::string::npos) << error;
  EXPECT_NE(error.find("Sticky"), std::string::npos) << error;
}

}  // namespace
