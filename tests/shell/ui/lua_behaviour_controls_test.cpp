// Script functions on a panel's controls, called as a player clicks,
// toggles, drags, scrolls, types and presses.
#include "lua_panel_fixture.h"

using namespace engine;
using scriptbound::kBoth;
using scriptbound::kList;
using scriptbound::kName;
using scriptbound::kPad;
using scriptbound::kPlay;
using scriptbound::kShop;
using scriptbound::kSound;
using scriptbound::kVolume;

namespace {

using LuaBehaviourControlsTest = scriptbound::LuaPanelTest;

// One registration is kept per button: the second AddClick for Play changes nothing, so one click
// on it adds one call. The counts n show that a function registered without a table gets the
// object alone, not a nil in the table's place.
TEST_F(LuaBehaviourControlsTest, AClickCallsTheFirstFunctionRegisteredForTheButton) {
  Run(R"(
    calls = {}
    lb:AddClick(find("Play"), record("first"), {id = 3})
    lb:AddClick(find("Play"), record("second"))
    lb:AddClick(find("Shop"), record("shop"))
  )");
  ClickOn(kPlay);
  ClickOn(kShop);
  Run(R"(
    assert(tags() == "first,shop", tags())
    assert(calls[1][1] == find("Play") and calls[1][2].id == 3)
    assert(calls[1].n == 2)
    assert(calls[2][1] == find("Shop") and calls[2].n == 1, calls[2].n)  -- no table given: func(go)
  )");
}

// AddToggle on Both is refused because click, toggle and slider functions are kept under one key
// per control, whatever the kind of control.
TEST_F(LuaBehaviourControlsTest, ClicksSlidersAndTogglesShareOneRegistrationPerControl) {
  Run(R"(
    calls = {}
    lb:AddClick(find("Both"), record("click"))
    lb:AddToggle(find("Both"), record("toggle"))      -- ignored: Both has its click
    lb:AddToggle(find("Sound"), record("sound"), {k = 1})
    lb:AddSlider(find("Volume"), record("volume"))
  )");
  ClickOn(kBoth);
  ClickOn(kSound);
  // The slider runs from 0 to 10 over 200 units, so 50 units from its left edge gives 50 / 200 x
  // 10 = 2.5.
  Click({kVolume.x + 50, kVolume.y + 100});  // a quarter along the track
  Run(R"(
    assert(tags() == "click,sound,volume", tags())
    assert(calls[2][1] == find("Sound") and calls[2][2] == false and calls[2][3].k == 1)
    assert(calls[3][1] == find("Volume") and math.abs(calls[3][2] - 2.5) < 1e-4, tostring(calls[3][2]))
    assert(calls[2].n == 3 and calls[3].n == 2, calls[3].n)  -- func(go, value) without a table
  )");
  // Refusing the script function does not stop the control: Both's Toggle started on, and the
  // click still flipped it.
  EXPECT_FALSE(SceneObject::Find("Both")->GetComponent<Toggle>()->isOn());  // the toggle did change
}

// RemoveClick goes by the registrations, not by the button: Shop has none and keeps the listener
// added directly. For Play it takes the listener off and frees the key; without the second part,
// AddClick would ignore "again" as a repeated registration.
TEST_F(LuaBehaviourControlsTest, RemoveClickTakesTheRunTimeListenersOfRegisteredButtonsOnly) {
  Run(R"(
    calls = {}
    find("Shop"):GetComponent("Button").onClick:AddListener(record("direct"))
    lb:RemoveClick(find("Shop"))                      -- never registered: its listener stays
    lb:AddClick(find("Play"), record("play"))
    lb:RemoveClick(find("Play"))
    lb:RemoveClick(nil)
    lb:AddClick(find("Play"), record("again"))        -- the key is free again
  )");
  ClickOn(kShop);
  ClickOn(kPlay);
  Run(R"(assert(tags() == "direct,again", tags()))");
}

// Scroll functions are not limited to one per control as clicks are, and RemoveScrollRect takes
// both off together. The number of changes in a drag is not fixed here; it only has to be above 0
// and equal for both.
TEST_F(LuaBehaviourControlsTest, EachScrollRectRegistrationGetsEveryScrollChange) {
  Run(R"(
    calls = {}
    lb:AddScrollRect(find("List"), record("a"))
    lb:AddScrollRect(find("List"), record("b"), {page = 2})
  )");
  DragOn(kList.centre(), {kList.centre().x, kList.centre().y + 150});
  Run(R"(
    local a, b = 0, 0
    for _, c in ipairs(calls) do
      if c.tag == "a" then a = a + 1 else b = b + 1; assert(c[3].page == 2) end
      assert(c[1] == find("List") and type(c[2].x) == "number" and type(c[2].y) == "number")
    end
    assert(a > 0 and a == b, a .. " " .. b)
    assert(calls[#calls][2].y < 1)
    lb:RemoveScrollRect(find("List"))
    calls = {}
  )");
  DragOn(kList.centre(), {kList.centre().x, kList.centre().y + 150});
  Run(R"(assert(#calls == 0))");
}

TEST_F(LuaBehaviourControlsTest, TypedTextGoesThroughTheChainedValidatorsToTheHandlers) {
  // A validator already on the field refuses everything; the script's, added
  // after it, decides. A longer answer inserts its first character.
  SceneObject::Find("Name")->GetComponent<InputField>()->AddValidator(
      [](const std::string&, int, char32_t) { return char32_t{0}; });
  Run(R"(
    calls = {}
    local name = find("Name")
    lb:AddInputFieldValidateInputHandler(name, function(text, added)
      table.insert(calls, {tag = "validate:" .. text .. "+" .. added})
      if added == "x" then return "" elseif added == "m" then return "MN" elseif added == "q" then return nil end
      return added:upper()
    end)
    lb:AddInputFieldValueChangedHandler(name, function(text) table.insert(calls, {tag = "changed:" .. text}) end)
    lb:AddInputFieldEndEditHandler(name, function(text, keyboard)
      table.insert(calls, {tag = "end:" .. text, keyboard})
    end)
  )");
  // For "a" the script returns "A", which is inserted. "x" returns an empty string and "q" returns
  // nil: both refuse the character, so no change follows. "m" returns "MN", of which only M goes
  // in. The line break ends the edit with "AM" and does not pass through the script's validator.
  TypeInto(kName, "axmq\n");
  Run(R"(
    assert(tags() == "validate:+a,changed:A,validate:A+x,validate:A+m,changed:AM,validate:AM+q,end:AM", tags())
    local keyboard = calls[#calls][1]
    assert(keyboard ~= nil and keyboard.done and keyboard.text == "AM")
    lb:RemoveInputFieldEndEditHandler(find("Name"))
    calls = {}
  )");
  // The field keeps "AM", so b is validated against it. Only the end-edit handler was removed;
  // validation and change calls go on.
  TypeInto(kName, "b\n");
  Run(R"(assert(tags() == "validate:AM+b,changed:AMB", tags()))");
}

TEST_F(LuaBehaviourControlsTest, PointerEventsReachTheTriggerEntriesWithTheirData) {
  // Kind 99 is refused with a log line, and the entries added before it for kinds 2 and 4 still
  // fire, the press first and then the click.
  Run(R"(
    calls = {}
    local pad = find("Pad")
    lb:AddListener(pad, 2, record("down"))
    lb:AddListener(pad, 4, record("click"))
    lb:AddListener(pad, 99, record("bad"))
  )");
  ClickOn(kPad);
  Run(R"(
    assert(tags() == "down,click", tags())
    assert(calls[2][1] == find("Pad") and type(calls[2][2]) == "table")
    lb:RemoveAllListeners(find("Pad"))
    assert(find("Pad"):GetComponent("EventTrigger").entryCount == 0)
    calls = {}
  )");
  ClickOn(kPad);
  Run(R"(assert(#calls == 0))");
  EXPECT_TRUE(log.Contains("LuaBehaviour.AddListener on Pad: no event kind 99")) << luatest::Joined(log);
}

TEST_F(LuaBehaviourControlsTest, MissingComponentsAreLoggedInTheirOwnWords) {
  log.Clear();
  Run(R"(
    local plain = find("Plain")
    local f = function() end
    lb:AddClick(plain, f)
    lb:AddLongPress(plain, f)
    lb:AddSlider(plain, f)
    lb:AddToggle(plain, f)
    lb:AddScrollRect(plain, f)
    lb:AddListener(plain, 4, f)
    lb:AddInputFieldEndEditHandler(plain, f)
    lb:AddInputFieldValueChangedHandler(plain, f)
    lb:AddInputFieldValidateInputHandler(plain, f)
    lb:RemoveScrollRect(plain)
    lb:RemoveInputFieldEndEditHandler(plain)
    lb:RemoveAllListeners(plain)
    lb:RemoveClick(plain)
    lb:RemoveLongPress(plain)
    lb:AddClick(nil, f)
    lb:AddClick(find("Play"), nil)
    lb:AddScrollRect(nil, f)
    lb:RemoveScrollRect(nil)
  )");
  // Eight of the eighteen calls log. AddSlider, AddToggle and AddListener, the removal of clicks,
  // long presses and listeners, and the calls with nil for the object or the function stay silent.
  const std::vector<std::string> expected = {
      "Plain no button Component", "Plain no button long press Component",
      "Plain找不到ScrollRect组件", "Plain找不到InputField组件",
      "Plain找不到InputField组件", "Plain找不到InputField组件",
      "Plain找不到ScrollRect组件", "Plain找不到InputField组件",
  };
  EXPECT_EQ(log.texts(), expected);
  for (const LogEntry& e : log.entries()) EXPECT_EQ(e.level, LogLevel::Error) << e.text;
  // Neither the failed calls nor those with nil leave an entry behind.
  EXPECT_EQ(behaviour->clickCount(), 0);
}

}  // namespace
