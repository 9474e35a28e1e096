// UI controls built from object templates: their fields, persistent
// listeners wired to component methods, copies, and template errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// A listener target with public methods, as a panel script would have.
class Counter : public Behaviour {
  APPCRADLE_OBJECT(Counter, Behaviour)

 public:
  int hits = 0;
  // One list for three methods, so a test can check the order of calls across different controls.
  std::vector<std::string> calls;
  void Hit() { ++hits; }
  void Server(int index) { calls.push_back("server " + std::to_string(index)); }
  void Name(const std::string& s) { calls.push_back("name " + s); }
  // The cast drops the decimals: 5.0f is recorded as "level 5", not "level 5.000000".
  void Level(float v) { calls.push_back("level " + std::to_string(static_cast<int>(v))); }
};

// A "ref" is a path from the template's root, and "" is the root itself; without "component" a
// listener's target is the object. A listener with "arg" gets that constant, one without it gets
// the event's own value. Several values lie outside what their control accepts (option 9 of three,
// six letters for a limit of 4, 3.4 for whole numbers, a fill of 2), and the tests check what
// becomes of them.
const char* kPanel = R"({
  "name": "Panel", "ui": true,
  "components": [{"type": "Counter"}],
  "children": [
    {"name": "Enter", "components": [
      {"type": "Image", "fields": {"color": "#FF0000FF", "hitTarget": false}},
      {"type": "Button", "fields": {
        "targetGraphic": {"ref": "Enter", "component": "Image"},
        "onClick": [{"target": {"ref": "", "component": "Counter"}, "method": "Hit"},
                    {"target": {"ref": "Extra"}, "method": "SetActive", "arg": false}]}}]},
    {"name": "Box", "components": [
      {"type": "Toggle", "fields": {
        "isOn": false,
        "onValueChanged": [{"target": {"ref": "Extra"}, "method": "SetActive"}]}}]},
    {"name": "Servers", "components": [
      {"type": "Dropdown", "fields": {
        "captionText": {"ref": "Servers/Label"},
        "options": [{"text": "ann"}, {"text": "qa"}, {"text": "prod"}],
        "value": 9,
        "onValueChanged": [{"target": {"ref": "", "component": "Counter"}, "method": "Server"}]}}],
     "children": [{"name": "Label", "components": [{"type": "Text", "fields": {"alignment": "MiddleLeft"}}]}]},
    {"name": "Field", "components": [
      {"type": "InputField", "fields": {
        "interactable": false, "characterLimit": 4, "text": "abcdef",
        "textComponent": {"ref": "Field/Text"},
        "onEndEdit": [{"target": {"ref": "", "component": "Counter"}, "method": "Name"}]}}],
     "children": [{"name": "Text", "components": [{"type": "Text", "fields": {"fontSize": 30}}]}]},
    {"name": "Bar", "components": [
      {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0.25}}]},
    {"name": "Volume", "components": [
      {"type": "Slider", "fields": {
        "minValue": 1, "maxValue": 5, "wholeNumbers": true, "value": 3.4,
        "onValueChanged": [{"target": {"ref": "", "component": "Counter"}, "method": "Level"},
                           {"target": {"ref": "Bar", "component": "Image"}, "method": "SetFillAmount", "arg": 2}]}}]},
    {"name": "Extra"}
  ]
})";

class UiTemplateTest : public testsupport::PlayerTest {
 protected:
  // The listeners in kPanel name their methods as strings, so Counter and its four methods must be
  // registered before LoadPanel parses the template.
  UiTemplateTest() {
    RegisterUiComponents();
    RegisterComponent<Counter>()
        .Method("Hit", &Counter::Hit)
        .Method("Server", &Counter::Server)
        .Method("Name", &Counter::Name)
        .Method("Level", &Counter::Level);
  }

  // A live copy of the panel template in the scene.
  SceneObject* LoadPanel() {
    std::string error;
    prefab = LoadObjectTemplate(kPanel, "Panel", &error);
    EXPECT_TRUE(prefab) << error;
    // Null when the template failed to load; the callers assert on the result before using it.
    return prefab ? Instantiate(prefab.get()) : nullptr;
  }
  template <class C>
  static C* Find(SceneObject* root, const char* path) {
    // The path is relative to the given root, so the same call works on any copy. A missing object
    // and a missing component both give null.
    Transform* t = root->transform()->Find(path);
    return t ? t->sceneObject()->GetComponent<C>() : nullptr;
  }

  // Kept beyond LoadPanel so that a test can compare the template's own components with those of
  // the live copy.
  std::shared_ptr<SceneObject> prefab;
};

TEST_F(UiTemplateTest, FieldsLoadWithoutNotifyingListeners) {
  SceneObject* panel = LoadPanel();
  ASSERT_TRUE(panel);
  auto* counter = panel->GetComponent<Counter>();
  auto* enter = Find<Button>(panel, "Enter");
  auto* box = Find<Toggle>(panel, "Box");
  auto* servers = Find<Dropdown>(panel, "Servers");
  auto* field = Find<InputField>(panel, "Field");
  auto* bar = Find<Image>(panel, "Bar");
  auto* volume = Find<Slider>(panel, "Volume");
  // Checked together, ahead of the dereferences below.
  ASSERT_TRUE(enter && box && servers && field && bar && volume);

  // The reference must lead to the Image inside this copy, not to the one in the template.
  EXPECT_EQ(enter->targetGraphic.Get(), Find<Image>(panel, "Enter"));
  // Each pair of hex digits is one channel: FF is 255 of 255, so 1, and 00 is 0.
  EXPECT_EQ(Find<Image>(panel, "Enter")->color(), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(Find<Image>(panel, "Enter")->hitTarget);
  EXPECT_FALSE(box->isOn());
  ASSERT_EQ(servers->options.size(), 3u);
  EXPECT_EQ(servers->value(), 2);  // clamped to the list
  // The caption follows the clamped value: index 2 of ann, qa, prod. It is set even though the
  // listeners hear nothing.
  EXPECT_EQ(Find<Text>(panel, "Servers/Label")->text(), "prod");
  EXPECT_EQ(Find<Text>(panel, "Servers/Label")->alignment(), TextAlign::MiddleLeft);
  EXPECT_FALSE(field->interactable());
  // The limit of 4 cuts "abcdef" to its first four letters, and the Text that shows the field gets
  // the same shortened string.
  EXPECT_EQ(field->text(), "abcd");
  EXPECT_EQ(Find<Text>(panel, "Field/Text")->text(), "abcd");
  EXPECT_EQ(Find<Text>(panel, "Field/Text")->fontSize(), 30);
  EXPECT_EQ(bar->type(), Image::Type::Filled);
  EXPECT_EQ(bar->fillMethod(), Image::FillMethod::Horizontal);
  // 0.25 has an exact float value, so a plain comparison is enough.
  EXPECT_EQ(bar->fillAmount(), 0.25f);
  // 3.4 lies within 1 to 5 and is rounded to 3 because the slider takes whole numbers.
  EXPECT_EQ(volume->value(), 3);
  // Neither the template nor its copy told the listeners anything.
  EXPECT_EQ(counter->hits, 0);
  // The dropdown, the input field and the slider all report to this list, so one empty list covers
  // the three.
  EXPECT_TRUE(counter->calls.empty());
  // Both the button's listener and the toggle's, with its loaded value false, would have switched
  // this object off.
  EXPECT_TRUE(panel->transform()->Find("Extra")->sceneObject()->activeSelf());
}

TEST_F(UiTemplateTest, PersistentListenersCallTheCopiedTargets) {
  SceneObject* panel = LoadPanel();
  ASSERT_TRUE(panel);
  auto* counter = panel->GetComponent<Counter>();
  SceneObject* extra = panel->transform()->Find("Extra")->sceneObject();
  int runTime = 0;
  // Joins the two listeners that came from the template; one press has to reach all three.
  Find<Button>(panel, "Enter")->onClick.AddListener([&] { ++runTime; });

  // Runs Hit on the copied Counter, SetActive(false) on the copied Extra, and the lambda above.
  EXPECT_TRUE(Find<Button>(panel, "Enter")->Press());
  EXPECT_EQ(counter->hits, 1);
  EXPECT_EQ(runTime, 1);
  EXPECT_FALSE(extra->activeSelf());
  EXPECT_EQ(prefab->GetComponent<Counter>()->hits, 0);  // the template's own targets stay untouched

  // Box starts off, so the press makes it true, and that value switches Extra back on after the
  // button switched it off.
  Find<Toggle>(panel, "Box")->Press();  // the toggle's value goes on to SetActive
  EXPECT_TRUE(extra->activeSelf());
  // The value goes from the clamped 2 to 1, and the zero-based index reaches Server as "server 1".
  Find<Dropdown>(panel, "Servers")->Choose(1);
  // 4.6 becomes 5, which Level receives. The second listener ignores that value and passes its
  // constant to the Image.
  Find<Slider>(panel, "Volume")->SetValue(4.6f);
  EXPECT_EQ(Find<Image>(panel, "Bar")->fillAmount(), 1);  // the constant 2, clamped
  auto* field = Find<InputField>(panel, "Field");
  field->ActivateInputField();  // not interactable: no edit starts
  EXPECT_FALSE(field->EndEdit());
  field->SetInteractable(true);
  field->ActivateInputField();
  // The text was not changed during the edit, yet ending it still reports "abcd".
  EXPECT_TRUE(field->EndEdit());
  // The exact list also shows that the refused EndEdit added no entry and that loading had added
  // none before it.
  EXPECT_EQ(counter->calls, (std::vector<std::string>{"server 1", "level 5", "name abcd"}));

  // Run-time listeners go; persistent ones stay.
  Find<Button>(panel, "Enter")->onClick.RemoveAllListeners();
  Find<Button>(panel, "Enter")->Press();
  // The second press still reaches Hit, while the count from the removed lambda stays at 1.
  EXPECT_EQ(counter->hits, 2);
  EXPECT_EQ(runTime, 1);
}

TEST_F(UiTemplateTest, ControlsAreFoundByTheirBaseTypes) {
  SceneObject* panel = LoadPanel();
  ASSERT_TRUE(panel);
  SceneObject* enter = panel->transform()->Find("Enter")->sceneObject();
  // Looking up a base type's name must return the derived component itself, the same pointer as
  // the typed lookup.
  EXPECT_EQ(enter->GetComponent("Graphic"), enter->GetComponent<Image>());
  EXPECT_EQ(enter->GetComponent("Control"), enter->GetComponent<Button>());
  // The registry links a type to its registered base, and the lookups by base name above depend on
  // that relation.
  EXPECT_EQ(ComponentRegistry::Find("Slider")->base()->name(), "Control");
  EXPECT_EQ(ComponentRegistry::Find("Text")->base()->name(), "Graphic");
}

TEST_F(UiTemplateTest, BadControlEntriesNameTheirPlace) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Each entry breaks one rule, and the whole message is compared: template, object, component,
  // then the field if one is involved. List entries are counted from zero, so the first option is
  // 'options[0]'.
  const Case cases[] = {
      {R"({"name": "P", "components": [{"type": "Graphic"}]})",
       "Template 'P': object 'P', component 'Graphic': component type 'Graphic' cannot be added (it is abstract)"},
      {R"({"name": "P", "components": [{"type": "Image", "fields": {"type": "Round"}}]})",
       "Template 'P': object 'P', component 'Image', field 'type': unknown ImageType 'Round' (one of Simple, Sliced, "
       "Tiled, Filled)"},
      {R"({"name": "P", "components": [{"type": "Dropdown", "fields": {"options": [{"label": "x"}]}}]})",
       "Template 'P': object 'P', component 'Dropdown', field 'options[0]': unknown field 'label' of OptionData"},
      {R"({"name": "P", "components": [{"type": "Toggle", "fields": {"onValueChanged": [
           {"target": {"ref": ""}, "method": "SetActive", "arg": 3}]}}]})",
       "Template 'P': object 'P', component 'Toggle', field 'onValueChanged[0]': method 'SceneObject.SetActive' takes "
       "bool, not int"},
      // What only scripts see is no template field, nor a listener's method.
      {R"({"name": "P", "components": [{"type": "Slider", "fields": {"normalizedValue": 0.5}}]})",
       "Template 'P': object 'P', component 'Slider': unknown field 'normalizedValue'"},
      {R"({"name": "P", "components": [{"type": "Dropdown"}, {"type": "Button", "fields": {"onClick": [
           {"target": {"ref": "", "component": "Dropdown"}, "method": "AddOptions"}]}}]})",
       "Template 'P': object 'P', component 'Button', field 'onClick[0]': method 'Dropdown.AddOptions' takes "
       "arguments a listener cannot pass"},
  };
  for (const Case& c : cases) {
    // New for each case, so a message left from the case before cannot satisfy the comparison.
    std::string error;
    // A failed load gives no template at all, not one with the bad entry left out.
    EXPECT_FALSE(LoadObjectTemplate(c.json, "P", &error));
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
