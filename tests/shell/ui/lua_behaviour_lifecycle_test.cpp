// The life of a panel's LuaBehaviour as its Lua table sees it, and what its
// Lua functions and tables become when it lets them go.
#include "engine/templates/component_registry.h"
#include "lua_panel_fixture.h"

using namespace engine;
using scriptbound::kGift;
using scriptbound::kPad;
using scriptbound::kPlay;
using scriptbound::kShop;

namespace {

using LuaBehaviourLifecycleTest = scriptbound::LuaPanelTest;

// The fixture has already stepped one frame, so both calls are on record: Awake with the object,
// whose name is stored, and Start without arguments. Further frames must add none.
TEST_F(LuaBehaviourLifecycleTest, AwakeGetsTheObjectWhenMadeAndStartRunsBeforeTheFirstFrame) {
  Run(R"(
    assert(tags() == "Awake,Start", tags())
    assert(calls[1][1] == "HomePanel" and calls[2].n == 0)
  )");
  StepFrames(3);
  Run(R"(assert(#calls == 2))");
}

TEST_F(LuaBehaviourLifecycleTest, ButtonsWiredToOnClickCallTheTablesOnClick) {
  // As a template wires them: persistent calls of the buttons.
  SceneObject* play = SceneObject::Find("Play");
  ASSERT_TRUE(AddPersistentListener(play->GetComponent<Button>()->onClick, behaviour, "OnClick"));
  // OnClickEvent carries the Play object as its argument, while the plain OnClick above passes
  // none; both end in the table's OnClick.
  ASSERT_TRUE(AddPersistentListener(SceneObject::Find("Shop")->GetComponent<Button>()->onClick, behaviour,
                                    "OnClickEvent", FieldValue::Of(Ref<Object>(play))));
  Run("calls = {}");
  ClickOn(kPlay);
  ClickOn(kShop);
  Run(R"(
    assert(tags() == "OnClick,OnClick", tags())
    assert(calls[1].n == 0 and calls[2].n == 1 and calls[2][1] == find("Play"))
  )");
}

TEST_F(LuaBehaviourLifecycleTest, ClearedFunctionsAreReleasedAndTheirControlsCallNothing) {
  const int before = LiveReferences();
  Run(R"(
    calls = {}
    lb:AddClick(find("Play"), record("play"), {})
    lb:AddToggle(find("Sound"), record("sound"))
    lb:AddLongPress(find("Gift"), record("gift"), {})
  )");
  // Five references: function and table for the click, the function alone for the toggle, function
  // and table for the long press. ClearClick gives back three, as toggles live in the same map as
  // clicks; ClearLongPress gives back the other two.
  EXPECT_EQ(LiveReferences(), before + 5);
  Run("lb:ClearClick()");
  EXPECT_EQ(LiveReferences(), before + 2);
  Run("lb:ClearLongPress()");
  EXPECT_EQ(LiveReferences(), before);
  log.Clear();
  ClickOn(kPlay);
  LongPressOn(kGift, 0.8);
  Run(R"(assert(#calls == 0, tags()))");
  EXPECT_TRUE(log.texts().empty()) << luatest::Joined(log);
  // The maps are empty again: new registrations work beside the dead listeners.
  Run(R"(
    lb:AddClick(find("Play"), record("again"))
    lb:AddLongPress(find("Gift"), record("long"))
  )");
  ClickOn(kPlay);
  LongPressOn(kGift, 0.8);
  Run(R"(assert(tags() == "again,long", tags()))");
}

TEST_F(LuaBehaviourLifecycleTest, DestroyingThePanelReleasesEveryFunctionAndTableItHeld) {
  const int before = LiveReferences();
  Run(R"(
    calls = {}
    local t = {}
    lb:AddClick(find("Play"), record("play"), {})
    lb:AddLongPress(find("Gift"), record("gift"), {})
    lb:AddSlider(find("Volume"), record("volume"), {})
    lb:AddToggle(find("Sound"), record("sound"), {})
    lb:AddScrollRect(find("List"), record("list"), {})
    lb:AddScrollRect(find("List"), record("list2"))
    lb:AddInputFieldEndEditHandler(find("Name"), record("end"))
    lb:AddInputFieldValueChangedHandler(find("Name"), record("changed"))
    lb:AddInputFieldValidateInputHandler(find("Name"), function(_, c) return c end)
    lb:AddListener(find("Pad"), 4, record("pad"))      -- outside the panel: it outlives it
    lb:AddEvent(find("Chest"), "OnOpen", record("open"), {}, 0.5)
  )");
  // Click, long press, slider and toggle hold two each (8), the scroll functions 2 + 1, the three
  // input handlers one each, the pad one and the clip event two: 17 in all.
  EXPECT_EQ(LiveReferences(), before + 17);
  log.Clear();
  Run(R"(Object.Destroy(find("HomePanel")))");
  // Object.Destroy is deferred, unlike the DestroyImmediate of the next test, so a frame has to
  // pass before the panel is gone.
  Step();
  EXPECT_EQ(SceneObject::Find("HomePanel"), nullptr);
  EXPECT_EQ(LiveReferences(), before);
  EXPECT_TRUE(log.Contains("~HomePanel was destroy!")) << luatest::Joined(log);
  // The pad itself survives, but the function behind its entry was released with the panel, so the
  // click must reach nothing.
  ClickOn(kPad);
  Run(R"(assert(#calls == 0, tags()))");
}

// The function destroys the LuaBehaviour that holds it while it is still running. It has to stay
// alive until it returns, since calls.done is set after the destruction.
TEST_F(LuaBehaviourLifecycleTest, AClickMayDestroyThePanelAtOnce) {
  Run(R"(
    calls = {}
    lb:AddClick(find("Play"), function(go) Object.DestroyImmediate(find("HomePanel")); calls.done = true end)
  )");
  ClickOn(kPlay);
  Run(R"(assert(calls.done and find("HomePanel") == nil))");
  EXPECT_TRUE(log.Contains("~HomePanel was destroy!")) << luatest::Joined(log);
}

TEST_F(LuaBehaviourLifecycleTest, ATableWithoutTheLifeCycleFunctionsIsNoFault) {
  log.Clear();
  // No Lua table named BarePanel is made here; creation, two frames and destruction still have to
  // pass, ending with the usual message.
  SceneObject* go = MakeBox(canvas, "BarePanel", 0, 0, 10, 10);
  go->AddComponent<shell::LuaBehaviour>();
  StepFrames(2);
  Object::Destroy(go);
  Step();
  EXPECT_TRUE(log.Contains("~BarePanel was destroy!")) << luatest::Joined(log);
}

}  // namespace
