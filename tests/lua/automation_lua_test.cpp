// Automation scripts as a tester writes them: actions that inject real
// input, waits across frames, targets by path, object, text or point, and
// failures that name the script's line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/events/event_trigger.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/automation_script.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// Runs Lua automation scripts against a small canvas and checks that their clicks, drags and waits
// act like a player's input. SetUp builds a button with a label and a pad that listens for events.
// RunScript then alternates one resume of the script with one engine frame, so that input injected
// by the script is handled before it goes on. Most checks are asserts inside the Lua code: a
// failed one ends the script, and the test sees it in the script's status and failure text.
class AutomationLuaTest : public luatest::LuaFixture<testsupport::PlatformTest> {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    SceneObject* canvas = SceneObject::Create("Canvas", true);
    canvas->AddComponent<Canvas>()->UpdateLayout();
    SceneObject* panel = Box(canvas, "Panel", 0, 0, 1000, 1000);
    // Neither the panel nor the label takes hits, so a press on the button lands on the button's
    // own image.
    panel->GetComponent<Image>()->hitTarget = false;
    Box(panel, "OkButton", 100, 100, 200, 100)->AddComponent<Button>();
    SceneObject* label = SceneObject::Create("Label", true);
    label->transform()->SetParent(panel->transform()->Find("OkButton"), false);
    label->AddComponent<Text>()->SetText("Play");
    label->GetComponent<Text>()->hitTarget = false;
    // Covers x from 1200 to 1800 and y from 0 to 600, so its centre is (1500, 300), where the
    // gestures aimed at the pad start from.
    Box(canvas, "Pad", 1200, 0, 600, 600)->AddComponent<EventTrigger>();
    Step();
  }
  // x, y: bottom-left corner in screen pixels (the parents start at 0, 0).
  SceneObject* Box(SceneObject* parent, const char* name, float x, float y, float w, float h) {
    SceneObject* go = SceneObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    go->AddComponent<Image>();
    UiRect* r = go->uiRect();
    // With both anchors and the pivot at 0, the size delta is the size itself and the position is
    // the bottom-left corner. OkButton at (100, 100) with 200 x 100 reaches to (300, 200), and its
    // centre is (200, 150).
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetSizeDelta({w, h});
    r->SetAnchoredPosition({x, y});
    return go;
  }
  // Runs `code` as an automation script, one resume per frame.
  std::unique_ptr<lua::AutomationScript> RunScript(const std::string& code, int maxFrames = 600) {
    const std::string path = files.Write("bot.lua", code);
    auto script = std::make_unique<lua::AutomationScript>(lua, path);
    // A frame is stepped only while the script is still running. A script that never ends leaves
    // the loop after maxFrames with the status Running, which the callers' checks do not accept.
    for (int i = 0; i < maxFrames && script->Resume() == lua::AutomationScript::Status::Running; ++i) Step();
    return script;
  }
  testsupport::TempDir files;
};

TEST_F(AutomationLuaTest, ActionsInjectInputAndWaitForIt) {
  // Click returns only after the button has handled it, so the count can be checked on the next
  // line. The long press makes the fourth click. WaitUntil takes its limit in seconds and raises
  // an error when the time is up.
  auto script = RunScript(R"lua(
    local clicks = 0
    local ok = Automation.Find("Canvas/Panel/OkButton")
    ok:GetComponent("Button").onClick:AddListener(function() clicks = clicks + 1 end)
    Automation.Click("Canvas/Panel/OkButton")
    assert(clicks == 1, "path")
    Automation.Click(Automation.FindByText("Play"))
    assert(clicks == 2, "text")
    Automation.Click({x = 150, y = 150})
    assert(clicks == 3, "point")
    local p = Automation.ScreenPoint(ok)
    assert(p.x == 200 and p.y == 150, "centre " .. p.x .. "," .. p.y)

    local start = Automation.Now()
    Automation.LongPress(ok, 0.5)
    assert(Automation.Now() - start >= 0.5, "held")
    assert(clicks == 4, "a long press still clicks on release")

    local frame = Time.frameCount
    Automation.WaitFrames(3)
    assert(Time.frameCount == frame + 3)
    start = Automation.Now()
    Automation.WaitSeconds(0.25)
    assert(Automation.Now() - start >= 0.25)
    Automation.WaitUntil(function() return Time.frameCount >= frame + 10 end, 2)
    expect_error(function() Automation.WaitUntil(function() return false end, 0.1) end,
                 "the condition did not hold within 0.1 s")
  )lua");
  EXPECT_EQ(script->status(), lua::AutomationScript::Status::Finished) << script->failure() << luatest::Joined(log);
}

TEST_F(AutomationLuaTest, GesturesReachAnEventTriggerWithTheirData) {
  // The drag begins with the position of the press, 1300, not the point where it was recognised.
  // The pinch is centred on x = 1500: 100 apart puts the fingers at 1450 and 1550, 300 apart at
  // 1350 and 1650. Event kinds may be given as plain numbers too, as the 14 for the end of a drag,
  // within 0 to 16.
  auto script = RunScript(R"lua(
    local seen = {}
    local pad = Automation.Find("Canvas/Pad")
    local trigger = pad:GetComponent("EventTrigger")
    trigger:AddListener(EventTriggerType.BeginDrag, function(e)
      seen[#seen + 1] = "begin " .. e.pressPosition.x .. " " .. tostring(e.pointerDrag == pad)
    end)
    trigger:AddListener(14, function(e) seen[#seen + 1] = "end " .. e.position.x .. "," .. e.position.y end)
    trigger:AddListener(EventTriggerType.PointerDown, function(e) seen[#seen + 1] = "down " .. e.position.x end)
    trigger:AddListener(EventTriggerType.Scroll, function(e) seen[#seen + 1] = "scroll " .. e.scrollDelta.y end)
    Automation.Drag({x = 1300, y = 100}, {x = 1500, y = 300}, 0.1)
    Automation.Pinch(pad, 100, 300, 0.1)
    Automation.Scroll(pad, -2)
    local text = table.concat(seen, "|")
    assert(text == "down 1300|begin 1300 true|end 1500,300|down 1450|down 1550|begin 1450 true|begin 1550 true|"
                   .. "end 1350,300|end 1650,300|scroll -2", text)
    expect_error(function() trigger:AddListener(17, print) end, "no event kind 17 (0..16)")
  )lua");
  EXPECT_EQ(script->status(), lua::AutomationScript::Status::Finished) << script->failure() << luatest::Joined(log);
}

TEST_F(AutomationLuaTest, ATwoFingerDragMovesBothFingersSideBySide) {
  // The last argument is the distance between the fingers, and it stays the same on the way: 1500
  // gives 1460 and 1540, and 1400 gives 1360 and 1440.
  auto script = RunScript(R"lua(
    local seen = {}
    local trigger = Automation.Find("Canvas/Pad"):GetComponent("EventTrigger")
    trigger:AddListener(EventTriggerType.PointerDown, function(e) seen[#seen + 1] = "down " .. e.position.x end)
    trigger:AddListener(EventTriggerType.EndDrag, function(e)
      seen[#seen + 1] = "end " .. e.position.x .. "," .. e.position.y
    end)
    Automation.TwoFingerDrag({x = 1500, y = 300}, {x = 1400, y = 200}, 0.1, 80)
    local text = table.concat(seen, "|")
    assert(text == "down 1460|down 1540|end 1360,200|end 1440,200", text)
  )lua");
  EXPECT_EQ(script->status(), lua::AutomationScript::Status::Finished) << script->failure() << luatest::Joined(log);
}

TEST_F(AutomationLuaTest, FailuresNameTheScriptLine) {
  struct Case {
    const char* code;
    const char* failure;  // after "<path>:"
  };
  const Case cases[] = {
      {"Automation.WaitFrames(1)\n\nassert(false, 'boom')\n", "3: boom"},
      {"assert(1 == 2)\n", "1: assertion failed!"},
      {"\nerror('no luck')\n", "2: no luck"},
      {"Automation.Click('Canvas/Nope')\n", "1: Automation.Click: no active object at \"Canvas/Nope\""},
      {"Automation.Click(42)\n", "1: Automation.Click: the target must be a path, an object or {x=, y=}"},
      {"local x = \n", "2: unexpected symbol near '<eof>'"},
  };
  for (const Case& c : cases) {
    auto script = RunScript(c.code);
    EXPECT_EQ(script->status(), lua::AutomationScript::Status::Failed) << c.code;
    EXPECT_EQ(script->failure(), script->path() + ":" + c.failure) << c.code;
  }
  // Fails on construction, before any resume, and has no line to name.
  lua::AutomationScript missing(lua, files.str() + "/none.lua");
  EXPECT_EQ(missing.status(), lua::AutomationScript::Status::Failed);
  EXPECT_EQ(missing.failure(), files.str() + "/none.lua: cannot be read");
}

TEST_F(AutomationLuaTest, OutsideAScriptActionsStartAndWaitsRefuse) {
  int clicks = 0;
  SceneObject::Find("Canvas/Panel/OkButton")->GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  Run(R"lua(
    Automation.Click("Canvas/Panel/OkButton")
    expect_error(function() Automation.WaitFrames(1) end, "Automation.WaitFrames: waits only in an automation script")
  )lua");
  // The click was only started: outside a script nothing can wait for it, so it takes effect in
  // the frames stepped below.
  EXPECT_EQ(clicks, 0);
  Step();
  Step();
  EXPECT_EQ(clicks, 1);
}

// What the Lua manager does: its state closes with it.
struct StateOwner : engine::Behaviour {
  // Holds a reference, so the state must outlive this component.
  explicit StateOwner(lua::State& s) : state(s) {}
  void OnDestroy() override { state.Close(); }
  lua::State& state;
};

// A script that destroys what owns the state ends with one line, whether it
// then waits, returns or fails; nothing touches the closed state (ASan).
TEST_F(AutomationLuaTest, AScriptThatClosesItsOwnStateEndsWithOneLine) {
  const char* endings[] = {"Automation.WaitFrames(1)", "", "error('after')"};
  for (const char* ending : endings) {
    SCOPED_TRACE(ending);
    // A state of its own, as the fixture's must stay open. It is declared before the script and so
    // is destroyed after it.
    lua::State state;
    lua::OpenEngineView(state);
    SceneObject* owner = SceneObject::Create("Owner");
    // Added as a ready-made object because its constructor needs the state.
    owner->AddComponent(std::make_shared<StateOwner>(state));
    const std::string path =
        files.Write("close.lua", std::string("Object.DestroyImmediate(SceneObject.Find('Owner'))\n") + ending + "\n");
    lua::AutomationScript script(state, path);
    // The first line of the script closes the state while the script is running on it, so the
    // first resume already reports the failure, whichever ending follows.
    EXPECT_EQ(script.Resume(), lua::AutomationScript::Status::Failed);
    EXPECT_EQ(script.failure(), path + ": the Lua state was closed");
    EXPECT_FALSE(state.isOpen());
    // Resuming again is allowed and gives the same status.
    EXPECT_EQ(script.Resume(), lua::AutomationScript::Status::Failed);
    // One more frame, in which anything still tied to the closed state would be used.
    Step();
  }
}

TEST_F(AutomationLuaTest, IsDoneTakesGestureIdsOnly) {
  // The refused values are NaN, a negative number, zero, a fraction, a whole number that is too
  // large, and infinity. A valid id that no gesture has yet is no error and gives false.
  Run(R"lua(
    for _, bad in ipairs({0/0, -1, 0, 1.5, 2^60, 1/0}) do
      expect_error(function() Automation.IsDone(bad) end, "Automation.IsDone: a gesture id (a whole number from 1) expected")
    end
    assert(Automation.IsDone(123456) == false)  -- not started yet
  )lua");
}

TEST_F(AutomationLuaTest, AnEmptyScriptIsAScriptThatDoesNothing) {
  auto script = RunScript("");
  EXPECT_EQ(script->status(), lua::AutomationScript::Status::Finished) << script->failure();
  // A folder exists but cannot be read as a file, so it fails, while an empty file counts as read.
  lua::AutomationScript folder(lua, files.str());
  EXPECT_EQ(folder.status(), lua::AutomationScript::Status::Failed);
  EXPECT_EQ(folder.failure(), files.str() + ": cannot be read");
}

// A game may leave the end of its run to the script driving it.
TEST_F(AutomationLuaTest, IsScriptedWhileAScriptRunsAndNotAfterItEnds) {
  Run("assert(not Automation.IsScripted())");
  auto finished = RunScript("assert(Automation.IsScripted())\nAutomation.WaitFrames(2)\n");
  EXPECT_EQ(finished->status(), lua::AutomationScript::Status::Finished) << finished->failure();
  auto failed = RunScript("error('stop')\n");
  EXPECT_EQ(failed->status(), lua::AutomationScript::Status::Failed);
  // Both script objects are still alive here, so it is the end of the run that clears the flag,
  // not their destruction.
  Run("assert(not Automation.IsScripted())");
  {
    auto running = std::make_unique<lua::AutomationScript>(lua, files.Write("wait.lua", "Automation.WaitFrames(5)"));
    // One resume brings the script into its wait, and it is never resumed again.
    running->Resume();
    Run("assert(Automation.IsScripted())");
  }
  // The script was destroyed in the middle of its wait, and that clears the flag as well.
  Run("assert(not Automation.IsScripted())");
}

}  // namespace
