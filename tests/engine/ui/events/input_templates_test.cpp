// What the input work adds to object templates: event trigger entries with
// persistent listeners, toggles joined to a group, a slider's parts and a
// canvas group, then driven by injected touches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/templates/component_registry.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/controls/toggle_group.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/ui_components.h"
#include "ui_scene.h"

using namespace engine;

namespace {

// Loads a panel from JSON, instantiates it under a canvas and taps it, so the references,
// listeners and fields in the text are proven by what input does to them. The fixture registers
// the component types first, since the template names them as strings. Hits is the target that the
// trigger entries call. The panel stretches over the whole canvas, so the positions in the JSON
// are also the screen pixels that the taps aim at.
class Hits : public Behaviour {
  APPCRADLE_OBJECT(Hits, Behaviour)

 public:
  int count = 0;
  void Hit() { ++count; }
};

// An empty "ref" means the root panel, and other refs are paths from it, as in "Volume/Fill".
// Along x, Pad covers 0 to 100, A 200 to 300, B 400 to 500 and Volume 600 to 800.
const char* kPanel = R"({
  "name": "Panel", "ui": true,
  "components": [{"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
                 {"type": "Hits"}, {"type": "ToggleGroup"}, {"type": "CanvasGroup", "fields": {"alpha": 0.5}}],
  "children": [
    {"name": "Pad", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                    "anchoredPosition": [0, 0], "sizeDelta": [100, 100]}},
      {"type": "Image"},
      {"type": "EventTrigger", "fields": {"triggers": [
        {"eventID": "PointerDown", "callback": [{"target": {"ref": "", "component": "Hits"}, "method": "Hit"}]},
        {"eventID": "PointerClick", "callback": [{"target": {"ref": "", "component": "Hits"}, "method": "Hit"}]}]}}]},
    {"name": "A", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                    "anchoredPosition": [200, 0], "sizeDelta": [100, 100]}},
      {"type": "Image"}, {"type": "Toggle", "fields": {"group": {"ref": "", "component": "ToggleGroup"}, "isOn": true}}]},
    {"name": "B", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                    "anchoredPosition": [400, 0], "sizeDelta": [100, 100]}},
      {"type": "Image"}, {"type": "Toggle", "fields": {"group": {"ref": "", "component": "ToggleGroup"}, "isOn": false}}]},
    {"name": "Volume", "components": [
      {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                    "anchoredPosition": [600, 0], "sizeDelta": [200, 100]}},
      {"type": "Image"},
      {"type": "Slider", "fields": {"direction": "RightToLeft", "fillRect": {"ref": "Volume/Fill"}, "maxValue": 4}}],
     "children": [{"name": "Fill", "components": [{"type": "Image"}]}]}
  ]
})";

class InputTemplatesTest : public uitest::UiSceneTest {
 protected:
  InputTemplatesTest() {
    RegisterUiComponents();
    // The string must match the "method" of the trigger entries, which find the member function by
    // this name.
    RegisterComponent<Hits>().Method("Hit", &Hits::Hit);
  }
};

TEST_F(InputTemplatesTest, LoadedControlsTakeRealInput) {
  SceneObject* canvas = MakeCanvas()->sceneObject();
  std::string error;
  auto prefab = LoadObjectTemplate(kPanel, "Panel", &error);
  ASSERT_TRUE(prefab) << error;
  SceneObject* panel = Instantiate(prefab.get(), canvas->transform());
  ASSERT_TRUE(panel);
  Step();
  // Paths start at the panel. The result is dereferenced unchecked, so a path must exist in the
  // template.
  auto find = [&](const char* path) { return panel->transform()->Find(path)->sceneObject(); };
  EXPECT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 0.5f);
  ASSERT_EQ(find("Pad")->GetComponent<EventTrigger>()->triggers.size(), 2u);

  // One tap sets off both of Pad's triggers, and each calls Hit once.
  Tap({50, 50});
  EXPECT_EQ(panel->GetComponent<Hits>()->count, 2);  // down and click

  auto* a = find("A")->GetComponent<Toggle>();
  auto* b = find("B")->GetComponent<Toggle>();
  EXPECT_EQ(a->group(), panel->GetComponent<ToggleGroup>());
  // Lands on B only. A goes off because both toggles share the group.
  Tap({450, 50});
  EXPECT_FALSE(a->isOn());
  EXPECT_TRUE(b->isOn());

  auto* volume = find("Volume")->GetComponent<Slider>();
  EXPECT_EQ(volume->direction(), Slider::Direction::RightToLeft);
  // (650 - 600) / 200 = 0.25 from the left, so 0.75 from the right, and 0.75 * 4 = 3. The fill
  // grows from the right edge, so its left anchor sits at 0.25.
  Tap({650, 50});  // a quarter from the left: three quarters of a right-to-left slider
  EXPECT_FLOAT_EQ(volume->value(), 3);
  EXPECT_FLOAT_EQ(volume->fillRect->anchorMin().x, 0.25f);

  // The group on the root covers Pad as well, so the same tap as before now leaves the count at 2.
  panel->GetComponent<CanvasGroup>()->blocksHits = false;
  Tap({50, 50});
  EXPECT_EQ(panel->GetComponent<Hits>()->count, 2);
}

}  // namespace
