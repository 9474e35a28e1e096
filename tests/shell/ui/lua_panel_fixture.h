/*
 * Builds the scene and the Lua helpers with which a test registers script functions, operates
 * controls by gesture and compares what was called. The constructor defines the Lua side first,
 * then makes the controls, adds the behaviour last and steps one frame; lb and find are set after
 * that. The same box constants place the controls and aim the gestures, so the two cannot drift
 * apart. C++ and Lua meet in the global table calls, which already holds Awake and Start when a
 * test body begins, so most scripts empty it first.
 */
#pragma once
// A panel "HomePanel" whose controls a player operates, with a LuaBehaviour
// made after the Lua table of the same name, and an event pad outside it.
//   Play, Shop    buttons             Sound   toggle
//   Both          button and toggle   Volume  slider 0..10 along 200 px
//   List          scroll view         Name    input field
//   Gift          button with a long-press listener
//   Chest         clip player with a 1 s default clip
//   Plain         nothing but its image
#include <memory>

#include "../../engine/ui/controls/tall_content.h"
#include "engine/ui/animation/animation_clip.h"
#include "engine/ui/animation/clip_player.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/text/text.h"
#include "script_bound_fixture.h"
#include "shell/ui/button_long_press_listener.h"
#include "shell/ui/lua_behaviour.h"

namespace scriptbound {

struct Box {
  float x, y, w, h;
  engine::Vector2 centre() const { return {x + w / 2, y + h / 2}; }
};
// No two boxes overlap, so a gesture at a centre meets one control; keep this when adding another.
// The List is 400 high, so a drag of 150 from its centre ends inside it.
inline constexpr Box kPlay{100, 100, 200, 100}, kShop{100, 220, 200, 60}, kSound{400, 100, 100, 100},
    kBoth{600, 100, 100, 100}, kVolume{100, 300, 200, 200}, kList{800, 100, 400, 400}, kName{100, 600, 300, 40},
    kGift{400, 220, 100, 60}, kPad{1300, 100, 300, 300}, kPlain{1300, 600, 100, 100}, kChest{600, 600, 100, 100};

class LuaPanelTest : public ScriptBoundTest {
 protected:
  LuaPanelTest() {
    using namespace engine;
    // record looks up the global calls at the time of the call, so a test can set calls = {}
    // without registering again. n comes from select("#", ...), which counts nil arguments too and
    // so tells a missing argument from a nil one.
    Run(R"(
      calls = {}
      function record(tag) return function(...) table.insert(calls, {tag = tag, n = select("#", ...), ...}) end end
      function tags() local t = {} for _, c in ipairs(calls) do t[#t + 1] = c.tag end return table.concat(t, ",") end
      HomePanel = {}
      function HomePanel.Awake(go) table.insert(calls, {tag = "Awake", go.name}) end
      function HomePanel.Start(...) table.insert(calls, {tag = "Start", n = select("#", ...)}) end
      function HomePanel.OnClick(...) table.insert(calls, {tag = "OnClick", n = select("#", ...), ...}) end
    )");
    panel = MakeBox(canvas, "HomePanel", 0, 0, 1920, 1080);
    panel->GetComponent<Image>()->hitTarget = false;
    Make(kPlay, "Play")->AddComponent<Button>();
    Make(kShop, "Shop")->AddComponent<Button>();
    Make(kSound, "Sound")->AddComponent<Toggle>();
    SceneObject* both = Make(kBoth, "Both");
    both->AddComponent<Button>();
    both->AddComponent<Toggle>();
    MakeSlider();
    auto* list = Make(kList, "List")->AddComponent<ScrollView>();
    list->horizontal = false;
    controlstest::AddTallContent(list, 2000);
    MakeField();
    SceneObject* gift = Make(kGift, "Gift");
    gift->AddComponent<Button>();
    gift->AddComponent<shell::ButtonLongPressListener>();
    auto* player = Make(kChest, "Chest")->AddComponent<ClipPlayer>();
    player->playAutomatically = false;
    auto open = std::make_shared<AnimationClip>("open");
    open->SetLength(1);
    player->SetClip(open);
    Make(kPlain, "Plain");
    MakeBox(canvas, "Pad", kPad.x, kPad.y, kPad.w, kPad.h)->AddComponent<EventTrigger>();
    // Awake runs as the component is made, so the HomePanel table has to be defined by now; Start
    // has run by the end of the Step that follows.
    behaviour = panel->AddComponent<shell::LuaBehaviour>();
    Step();
    Run(R"(
      lb = SceneObject.Find("HomePanel"):GetComponent("LuaBehaviour")
      function find(name) return SceneObject.Find(name) end
    )");
  }
  engine::SceneObject* Make(Box b, const char* name) { return MakeBox(panel, name, b.x, b.y, b.w, b.h); }
  void MakeSlider() {
    engine::Slider* slider = UiSceneTest::MakeSlider(panel, "Volume", kVolume.x, kVolume.y, kVolume.w, kVolume.h);
    slider->SetMaxValue(10);
    slider->UpdateVisuals();
  }
  void MakeField() {
    using namespace engine;
    SceneObject* go = Make(kName, "Name");
    auto* field = go->AddComponent<InputField>();
    SceneObject* label = MakeBox(go, "Text", kName.x, kName.y, kName.w, kName.h);
    // The label covers the same box as the field; its image is kept out of hit tests so that it
    // does not take presses meant for the field.
    label->GetComponent<Image>()->hitTarget = false;
    field->textComponent = label->AddComponent<Text>();
  }
  void ClickOn(Box b) { Click(b.centre()); }
  void LongPressOn(Box b, double seconds) {
    Finish(engine::Gestures::Current()->LongPress(b.centre(), seconds), 0.05f);
  }
  void DragOn(engine::Vector2 from, engine::Vector2 to) { Finish(engine::Gestures::Current()->Drag(from, to, 0.2)); }
  void TypeInto(Box b, const std::string& text) { Finish(engine::Gestures::Current()->Type(b.centre(), text)); }
  std::string Tags() {
    auto v = state().CallFunction("tags");
    return v.empty() ? "" : v[0].string();
  }

  // Destroying HomePanel, as some lifecycle tests do, ends the life of the panel and its
  // behaviour, so neither pointer may be used afterwards.
  engine::SceneObject* panel = nullptr;
  shell::LuaBehaviour* behaviour = nullptr;
};

}  // namespace scriptbound
