// Long presses as a player holds a button, timed on the engine clock, with
// the scripts' functions attached through a panel's LuaBehaviour.
#include "shell/ui/button_long_press_listener.h"

#include "engine/ui/controls/button.h"
#include "script_bound_fixture.h"
#include "shell/ui/lua_behaviour.h"

using namespace engine;

namespace {

class LongPressTest : public scriptbound::ScriptBoundTest {
 protected:
  LongPressTest() {
    MakeBox(canvas, "RoomPanel", 0, 0, 1920, 1080)->GetComponent<Image>()->hitTarget = false;
    SceneObject::Find("RoomPanel")->AddComponent<shell::LuaBehaviour>();
    SceneObject* go = MakeBox(SceneObject::Find("RoomPanel"), "Gift", 100, 100, 200, 100);
    button = go->AddComponent<Button>();
    listener = go->AddComponent<shell::ButtonLongPressListener>();
    Step();
    // The table given last to AddLongPress has to come back as `t`. The assert stands before the
    // insert, so wrong arguments leave no "long@" entry and the comparison fails.
    Run(R"(
      events = {}
      function joined() return table.concat(events, ",") end
      lb = SceneObject.Find("RoomPanel"):GetComponent("LuaBehaviour")
      gift = SceneObject.Find("Gift")
      lb:AddLongPress(gift, function(go, t)
        assert(go == gift and t.id == 7)
        table.insert(events, "long@" .. string.format("%.2f", Time.realTimeSinceStart - pressedAt))
      end, {id = 7})
      lb:AddClick(gift, function(go) table.insert(events, "click") end)
    )");
  }
  // Holds the button for `seconds` in frames of 0.05 s.
  void Hold(double seconds) {
    const Gestures::Id id = Gestures::Current()->LongPress(Centre(100, 100, 200, 100), seconds);
    Step(0.05f);  // the frame that presses
    // Read after the pressing frame, so that times in the events count from the press and not from
    // the start of the gesture.
    Run("pressedAt = Time.realTimeSinceStart");
    Finish(id, 0.05f);
  }
  std::string Events() {
    auto v = state().CallFunction("joined");
    return v.empty() ? "" : v[0].string();
  }
  Button* button = nullptr;
  shell::ButtonLongPressListener* listener = nullptr;
};

TEST_F(LongPressTest, FiresOnceAtTheFirstCheckPastTheHoldDurationAndTheClickStillFollows) {
  // The default duration is 0.5 s: 0.45 ends short of it, 0.55 just passes it, and 2.0 leaves time
  // for many further checks.
  struct Case {
    double held;
    const char* events;
  } cases[] = {
      {0.45, "click"}, {0.55, "long@0.50,click"}, {2.0, "long@0.50,click"},  // held on: no second long press
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    // The cases share one button and one list, so each starts with the list emptied.
    Run("events = {}");
    Hold(c.held);
    EXPECT_EQ(Events(), c.events);
    EXPECT_FALSE(listener->isPointerDown());
    EXPECT_FALSE(listener->isLongPressed());
  }
}

TEST_F(LongPressTest, ChecksComeEveryTenthOfASecond) {
  listener->holdDuration = 0.25f;  // between two checks: the one at 0.3 s fires
  Hold(1.0);
  EXPECT_EQ(Events(), "long@0.30,click");
}

TEST_F(LongPressTest, ANonInteractableButtonFiresNothing) {
  // Neither the long press nor the click may come, though the hold is three times the default
  // duration.
  button->SetInteractable(false);
  Hold(1.5);
  EXPECT_EQ(Events(), "");
}

// No pointer-up reaches a button its own handler hid: hiding ends the press.
TEST_F(LongPressTest, AHandlerThatHidesItsButtonLeavesTheNextPressWorking) {
  // Added beside the fixture's function, which still records its entry. `hidden` lets the button
  // be hidden once only; otherwise the second hold would lose its click as well.
  Run(R"(
    hidden = false
    gift:GetComponent("ButtonLongPressListener").onLongPress:AddListener(function()
      if not hidden then hidden = true; gift:SetActive(false) end
    end)
  )");
  Hold(0.75);
  // No click follows, because the button is gone before the release.
  EXPECT_EQ(Events(), "long@0.50");
  EXPECT_FALSE(listener->isPointerDown());
  EXPECT_FALSE(listener->isLongPressed());
  Run("gift:SetActive(true); events = {}");
  Step(0.05f);
  Hold(0.75);
  EXPECT_EQ(Events(), "long@0.50,click");
}

TEST_F(LongPressTest, ScriptsReadAndSetTheDurationAndAddListeners) {
  Run(R"(
    local l = gift:GetComponent("ButtonLongPressListener")
    assert(math.abs(l.holdDuration - 0.5) < 1e-6)
    l.holdDuration = 1
    l.onLongPress:AddListener(function() table.insert(events, "direct") end)
  )");
  Hold(0.75);
  // 0.75 s would have been a long press at the default 0.5 but is short of the new 1.
  EXPECT_EQ(Events(), "click");
  Hold(1.15);
  // The list was not emptied, so the first "click" is from the hold before. "direct" follows
  // "long" because the functions run in the order they were added.
  EXPECT_EQ(Events(), "click,long@1.00,direct,click");
}

}  // namespace

namespace {

TEST_F(LongPressTest, ScriptsMayPressAndReleaseForAPlayer) {
  Run(R"(
    pressedAt = Time.realTimeSinceStart
    gift:GetComponent("ButtonLongPressListener"):OnPointerDown()
  )");
  // 12 frames of 0.05 s make 0.6 s, past the check at 0.5.
  for (int i = 0; i < 12; ++i) Step(0.05f);
  Run(R"(
    local l = gift:GetComponent("ButtonLongPressListener")
    assert(l.isPointerDown and l.isLongPressed)
    l:OnPointerUp()
    assert(not l.isPointerDown and not l.isLongPressed)
  )");
  // There is no click: the script called the listener's own methods, and the Button saw no press.
  EXPECT_EQ(Events(), "long@0.50");
}

}  // namespace
