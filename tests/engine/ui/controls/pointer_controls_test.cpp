// Controls operated by injected touches and mouse, as a player would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../events/ui_scene.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/controls/toggle_group.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/event_trigger.h"

using namespace engine;

namespace {

// Drives buttons, toggles, sliders and event triggers through injected touch, mouse and keyboard
// input, and checks the values, states and callbacks that come out. SetUp makes one canvas, and
// the controls are boxes under it at fixed coordinates, so the positions in each test follow from
// the boxes it made. Input goes in first, frames are stepped, and only then are results read. The
// slider tests extend the same fixture with a shared list of reported values, which some of them
// clear once their setup is done.
class PointerControlsTest : public uitest::UiSceneTest {
 protected:
  void SetUp() override {
    canvas = MakeCanvas()->sceneObject();
    Step();
  }
  template <class C>
  C* MakeControl(const char* name, float x, float y, float w = 100, float h = 100) {
    SceneObject* go = MakeBox(canvas, name, x, y, w, h);
    auto* c = go->AddComponent<C>();
    c->targetGraphic = go->GetComponent<Image>();
    Step();
    return c;
  }
  SceneObject* canvas = nullptr;
};

TEST_F(PointerControlsTest, ButtonClicksOnlyWhenItAcceptsInput) {
  auto* button = MakeControl<Button>("Ok", 0, 0);
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Tap({50, 50});
  MouseClick({50, 50});
  EXPECT_EQ(clicks, 2);

  // The button's own flag is turned back on before the group is added, so the second blocked tap
  // is stopped by the canvas's group alone. All the refused presses are checked together by the
  // count still being 2.
  button->SetInteractable(false);
  Tap({50, 50});
  button->SetInteractable(true);
  auto* group = canvas->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap({50, 50});
  group->interactable = true;
  // The right button does not click.
  Input::InjectMouseButton(1, true);
  Step();
  Input::InjectMouseButton(1, false);
  Step();
  EXPECT_EQ(clicks, 2);
  // With both blocks lifted a tap counts again, so the unchanged count above came from the
  // refusals and not from a button that had stopped working.
  Tap({50, 50});
  EXPECT_EQ(clicks, 3);
}

TEST_F(PointerControlsTest, ButtonSubmitsWhenSelectedAndReturnIsPressed) {
  auto* button = MakeControl<Button>("Ok", 0, 0);
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Tap({50, 50});  // selects it
  EXPECT_EQ(EventSystem::current()->selected(), button->sceneObject());
  Input::InjectKey(Key::Return, true);
  Step();
  Input::InjectKey(Key::Return, false);
  Step();
  // One click comes from the tap and one from Return going down; letting the key go adds none.
  EXPECT_EQ(clicks, 2);
}

TEST_F(PointerControlsTest, ControlStateFollowsThePointerAndTheSelection) {
  auto* button = MakeControl<Button>("Ok", 0, 0);
  button->transition = Control::Transition::ColorTint;
  button->pressedColor = Color{1, 0, 0, 1};
  using S = Control::State;
  EXPECT_EQ(button->currentState(), S::Normal);
  Input::InjectMouseMove({50, 50});
  Step();
  EXPECT_EQ(button->currentState(), S::Highlighted);
  Input::InjectMouseButton(0, true);
  Step();
  EXPECT_EQ(button->currentState(), S::Pressed);
  EXPECT_EQ(button->targetGraphic->color(), (Color{1, 0, 0, 1}));
  Input::InjectMouseMove({500, 500});  // held, but outside
  Step();
  // Pressed needs the pointer over the button as well as held. The press also selected it, so it
  // falls back to Selected rather than Normal.
  EXPECT_EQ(button->currentState(), S::Selected);
  Input::InjectMouseButton(0, false);
  Step();
  EXPECT_EQ(button->currentState(), S::Selected);
  EXPECT_EQ(button->targetGraphic->color(), button->selectedColor);
  MouseClick({900, 900});  // pressing nothing takes the selection away
  EXPECT_EQ(button->currentState(), S::Normal);
  // No Step follows, so both the state and the tint have to change within SetInteractable itself.
  button->SetInteractable(false);
  EXPECT_EQ(button->currentState(), S::Disabled);
  EXPECT_EQ(button->targetGraphic->color(), button->disabledColor);
}

TEST_F(PointerControlsTest, ToggleFlipsOnClickAndShowsItsMarkWhileOn) {
  auto* toggle = MakeControl<Toggle>("Sound", 0, 0);
  SceneObject* mark = MakeBox(toggle->sceneObject(), "Check", 25, 25, 50, 50);
  // The mark covers 25 to 75 on both axes, right under the taps at (50, 50). With its hit target
  // off, the toggle's own image receives them.
  mark->GetComponent<Image>()->hitTarget = false;
  toggle->graphic = mark->GetComponent<Image>();
  std::vector<bool> seen, shown;
  toggle->onValueChanged.AddListener([&](bool on) {
    seen.push_back(on);
    // Read inside the listener, so the final comparison holds only if the mark is updated before
    // the listeners run.
    shown.push_back(mark->GetComponent<Image>()->enabled());
  });
  Tap({50, 50});
  Tap({50, 50});
  Drag({50, 50}, {50, 30}, 2);  // released over it after moving: still a click (no drag handler)
  // The toggle starts on, so three clicks give off, on, off.
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  EXPECT_EQ(shown, seen);
}

TEST_F(PointerControlsTest, ToggleGroupKeepsOneOn) {
  auto* group = canvas->AddComponent<ToggleGroup>();
  std::vector<Toggle*> tabs;
  for (int i = 0; i < 3; ++i) {
    // The tabs start at x = 0, 200 and 400 and are 100 wide, so taps at 250 and 450 hit the
    // centres of the second and third.
    auto* t = MakeControl<Toggle>(("Tab" + std::to_string(i)).c_str(), 200.f * static_cast<float>(i), 0);
    // Set before joining, so the group receives one tab that is on and two that are off.
    t->SetIsOnQuietly(i == 0);
    t->SetGroup(group);
    tabs.push_back(t);
  }
  std::vector<std::string> seen;
  for (auto* t : tabs)
    t->onValueChanged.AddListener([&seen, t](bool on) { seen.push_back(t->sceneObject()->name + (on ? "+" : "-")); });
  auto on = [&] {
    std::string s;
    for (auto* t : tabs) s += t->isOn() ? "1" : "0";
    return s;
  };
  Tap({250, 50});
  EXPECT_EQ(on(), "010");
  // The tab that gives way reports before the one that was tapped.
  EXPECT_EQ(seen, (std::vector<std::string>{"Tab0-", "Tab1+"}));
  Tap({250, 50});  // the one that is on stays on
  EXPECT_EQ(on(), "010");
  group->allowSwitchOff = true;
  Tap({250, 50});
  EXPECT_EQ(on(), "000");
  Tap({450, 50});
  EXPECT_EQ(on(), "001");
  group->allowSwitchOff = false;
  // Clearing the group leaves nothing on even though switching off is disallowed; it takes
  // EnsureValidState to turn the first tab back on.
  group->SetAllTogglesOff();
  EXPECT_EQ(on(), "000");
  group->EnsureValidState();
  EXPECT_EQ(on(), "100");
}

class SliderTest : public PointerControlsTest {
 protected:
  // A 200 px track at (100, 100) with a fill area and a handle area,
  // each stretched over it.
  Slider* MakeSlider(Slider::Direction direction) {
    // This method hides the base helper of the same name, so the call has to name the base class.
    // The box spans 100 to 300 on both axes, which lets it serve horizontal and vertical
    // directions alike.
    Slider* slider = UiSceneTest::MakeSlider(canvas, "Volume", 100, 100, 200, 200);
    slider->SetDirection(direction);
    slider->SetMaxValue(10);
    slider->UpdateVisuals();
    // Added after the direction and maximum are set, so changes made by those calls are not
    // recorded.
    slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
    Step();
    return slider;
  }
  std::vector<float> values;
};

TEST_F(SliderTest, PressAndDragSetTheValueAlongTheDirection) {
  struct Case {
    Slider::Direction direction;
    Vector2 press;
    float value;
  };
  // A press at x = 150 is 50 px into the 200 px track, a quarter of the range of 10: 2.5 from the
  // left, 7.5 from the right. y = 250 is three quarters of the way up, so the vertical pair is the
  // other way round.
  const Case cases[] = {{Slider::Direction::LeftToRight, {150, 150}, 2.5f},
                        {Slider::Direction::RightToLeft, {150, 150}, 7.5f},
                        {Slider::Direction::BottomToTop, {150, 250}, 7.5f},
                        {Slider::Direction::TopToBottom, {150, 250}, 2.5f}};
  for (const Case& c : cases) {
    Slider* slider = MakeSlider(c.direction);
    Input::InjectTouchBegan(0, c.press);
    Step();
    EXPECT_FLOAT_EQ(slider->value(), c.value) << static_cast<int>(c.direction);
    Input::InjectTouchEnded(0, c.press);
    Step();
    // The next slider takes the same place, so this one must be gone before the next press.
    Object::DestroyImmediate(slider->sceneObject());
  }
}

TEST_F(SliderTest, DraggingFollowsFromTheFirstPixelAndClampsAtTheEnds) {
  Slider* slider = MakeSlider(Slider::Direction::LeftToRight);
  values.clear();
  Input::InjectTouchBegan(0, {200, 150});
  Step();
  Input::InjectTouchMoved(0, {204, 150});  // under the drag threshold, still moves the value
  Step();
  Input::InjectTouchMoved(0, {900, 150});  // far past the end
  Step();
  Input::InjectTouchEnded(0, {900, 150});
  Step();
  // 200 is halfway, giving 5; 204 is 104 of 200 px, giving 5.2; 900 clamps to 10. The release adds
  // no fourth report.
  EXPECT_EQ(values, (std::vector<float>{5, 5.2f, 10}));
  EXPECT_EQ(slider->fillRect->anchorMax(), (Vector2{1, 1}));
  EXPECT_EQ(slider->handleRect->anchorMin(), (Vector2{1, 0}));
}

TEST_F(SliderTest, TakingTheHandleDoesNotMoveIt) {
  Slider* slider = MakeSlider(Slider::Direction::LeftToRight);
  slider->SetValue(5);  // the handle's centre at x = 200
  Step();
  // SetValue above reports too, so the list is emptied to leave just what the touch causes.
  values.clear();
  Input::InjectTouchBegan(0, {205, 150});  // 5 px right of its centre
  Step();
  EXPECT_EQ(slider->value(), 5);
  Input::InjectTouchMoved(0, {225, 150});  // 20 px = 1.0
  Step();
  Input::InjectTouchEnded(0, {225, 150});
  Step();
  // The 5 px between finger and centre is kept through the drag: 5 + 20 / 200 * 10 = 6. Placing
  // the centre under the finger would give 6.25.
  EXPECT_EQ(values, (std::vector<float>{6}));
}

TEST_F(SliderTest, ANonInteractableSliderIgnoresThePointer) {
  Slider* slider = MakeSlider(Slider::Direction::LeftToRight);
  slider->SetInteractable(false);
  Drag({150, 150}, {250, 150}, 3);
  EXPECT_TRUE(values.empty());
}

TEST_F(PointerControlsTest, EventTriggerEntriesGetTheirKinds) {
  SceneObject* go = MakeBox(canvas, "Hot", 0, 0, 100, 100);
  auto* trigger = go->AddComponent<EventTrigger>();
  std::vector<std::string> seen;
  auto add = [&](EventKind kind) {
    trigger->AddListener(kind, [&seen, kind](UiEvent& e) {
      // Entries receive the base event type. Select is no pointer event, so the cast gives null
      // and its record has no position.
      auto* p = dynamic_cast<PointerEvent*>(&e);
      seen.push_back(std::string(EventKindName(kind)) + (p ? "@" + std::to_string(int(p->position.x)) : ""));
    });
  };
  add(EventKind::PointerDown);
  add(EventKind::PointerClick);
  add(EventKind::PointerDown);  // a second entry for one kind runs too, in order
  add(EventKind::Select);
  Step();
  Tap({40, 50});
  EventSystem::current()->SetSelected(go);
  EXPECT_EQ(seen, (std::vector<std::string>{"PointerDown@40", "PointerDown@40", "PointerClick@40", "Select"}));

  // An entry that empties the list mid-dispatch ends it.
  seen.clear();
  trigger->RemoveAllEntries();
  trigger->AddListener(EventKind::PointerDown, [&](UiEvent&) {
    seen.push_back("first");
    // The entry being run is itself removed here, so its own record is pushed first. The second
    // PointerDown entry is still listed when dispatch starts and must not run.
    trigger->RemoveAllEntries();
  });
  add(EventKind::PointerDown);
  Tap({40, 50});
  EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
}

}  // namespace
