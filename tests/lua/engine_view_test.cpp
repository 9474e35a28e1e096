// The engine as scripts see it: finding objects, the transform tree,
// components by name, activation, destruction, print, Application.Quit and
// Time.
#include "lua/engine_view/engine_view.h"

#include <gtest/gtest.h>

#include "engine/component.h"
#include "engine/device/application.h"
#include "engine/scene_object.h"
#include "lua_test.h"

using engine::SceneObject;

namespace {

// SetUp binds this type and its `presses` for scripts, so a write such as w.presses = 5 in Lua
// lands in the C++ field that GetComponentByTypeName reads back.
struct Widget : engine::Behaviour {
  APPCRADLE_OBJECT(Widget, Behaviour)

 public:
  int presses = 0;
};

// A component type without a script face.
struct Plain : engine::Behaviour {
  APPCRADLE_OBJECT(Plain, Behaviour)
};

// Calls the scripts' Update every frame, as a frame driver would.
struct Driver : engine::Behaviour {
  // Only a reference is kept, so the state has to outlive the frames in which Update runs.
  explicit Driver(lua::State& s) : state(s) {}
  void Update() override { state.CallFunction("Update"); }
  lua::State& state;
};

// Each test starts from the tree Root > Panel > Button, with Button carrying a Widget and a Plain.
// The pointers own nothing: once a script has destroyed an object, the test must go on through
// Root or through script lookups, not through the pointer to it.
class EngineViewTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    // Bound after the engine view, as UI components and managers are.
    lua::Class<Widget>(lua, "Widget").Base<engine::Behaviour>().Property("presses", &Widget::presses);

    root = SceneObject::Create("Root");
    // Only Root gets this tag, so the tag search in FindsObjectsAndWalksTheTree can expect exactly
    // one object.
    root->tag = "ViewContent";
    panel = SceneObject::Create("Panel");
    panel->transform()->SetParent(root->transform());
    button = SceneObject::Create("Button");
    button->transform()->SetParent(panel->transform());
    // Widget is added before Plain because both are Behaviours: GetComponentByTypeName asks for
    // "Behaviour" and expects the Widget as the first match. Swapping the two lines would break
    // that check.
    button->AddComponent<Widget>()->presses = 2;
    button->AddComponent<Plain>();
  }

  SceneObject* root = nullptr;
  SceneObject* panel = nullptr;
  SceneObject* button = nullptr;
};

// GetChild counts from 0, so with one child GetChild(1) is already past the end and gives nil, as
// a failed Find does, instead of an error. A transform's Find takes a path below itself
// ("Panel/Button"), while SceneObject.Find takes one that starts at the root's name.
TEST_F(EngineViewTest, FindsObjectsAndWalksTheTree) {
  Run(R"lua(
    local root = SceneObject.Find("Root")
    assert(root.name == "Root" and root.tag == "ViewContent")
    assert(SceneObject.FindWithTag("ViewContent") == root)
    assert(#SceneObject.FindSceneObjectsWithTag("ViewContent") == 1)
    assert(SceneObject.Find("Nothing") == nil)
    local t = root.transform
    assert(t.childCount == 1 and t:GetChild(0).name == "Panel" and t:GetChild(1) == nil)
    local button = t:Find("Panel/Button")
    assert(button.sceneObject.name == "Button" and button.parent.name == "Panel")
    assert(button.root == t and button:IsChildOf(t))
    assert(t:Find("Panel/None") == nil)
    assert(SceneObject.Find("Root/Panel/Button") == button.sceneObject)
    button.name = "Renamed"
    root.tag = "PopContent"
  )lua");
  // The script set the name on the Button's transform, yet it is the object that is renamed: a
  // component shares its object's name.
  EXPECT_EQ(button->name, "Renamed");
  EXPECT_EQ(root->tag, "PopContent");
}

TEST_F(EngineViewTest, NamedCallsHandObjectsToScripts) {
  Run("ButtonPanel = {}; function ButtonPanel.Awake(go) seen = go.name; return go.transform end");
  // The dotted name reaches a function inside a global table, and the SceneObject pointer arrives
  // in the script as an object with its usual properties.
  auto r = lua.CallFunction("ButtonPanel.Awake", button);
  EXPECT_EQ(lua.GetGlobal("seen").string(), "Button");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].ToObject<engine::Transform>(), button->transform());
  // The returned object converts to its own type and to a base of it. The SceneObject it sits on
  // is no base of Transform, so the next conversion gives null.
  EXPECT_EQ(r[0].ToObject<engine::Component>(), button->transform());
  EXPECT_EQ(r[0].ToObject<SceneObject>(), nullptr);
}

// Panel stands at (1, 2, 3) with scale 2, so the Button's local (1, 0) lies at world x = 1 + 2 * 1
// = 3 and y = 2 + 2 * 0 = 2; the left-out z reads as 0. SetParent(nil, false) keeps the local
// position, so the Button ends at world x = 1. SetParent(t) without the flag keeps the world
// position instead: x is still 1 under the scaled Panel.
TEST_F(EngineViewTest, TransformVectorsAndParenting) {
  Run(R"lua(
    local t = SceneObject.Find("Panel").transform
    t.localPosition = { x = 1, y = 2, z = 3 }
    local p = t.localPosition
    assert(p.x == 1 and p.y == 2 and p.z == 3)
    t.localScale = { x = 2, y = 2, z = 2 }
    local b = t:Find("Button")
    b.localPosition = { x = 1, y = 0 }
    assert(b.localPosition.z == 0)
    assert(b.position.x == 1 + 2 * 1 and b.position.y == 2)
    b:SetParent(nil, false)
    assert(b.parent == nil and b.localPosition.x == 1)
    b:SetParent(t)
    assert(b.parent == t and b.position.x == 1)
    b.parent = SceneObject.Find("Root").transform
    assert(SceneObject.Find("Root").transform.childCount == 2)
  )lua");
  EXPECT_EQ(panel->transform()->localPosition(), engine::Vector3(1, 2, 3));
  EXPECT_EQ(button->transform()->parent(), root->transform());
}

// Plain has no class of its own in Lua, so the script gets it as its bound base: it prints as
// "Button (Behaviour)" and still offers `enabled`, `sceneObject` and `name`. Lookups work from the
// object and from its transform alike, and two lookups of one component compare equal.
TEST_F(EngineViewTest, GetComponentByTypeName) {
  Run(R"lua(
    local go = SceneObject.Find("Button")
    local w = go:GetComponent("Widget")
    assert(tostring(w) == "Button (Widget)" and w.presses == 2)
    w.presses = 5
    assert(go:GetComponent("Behaviour") == w)  -- first match, as the engine finds it
    local plain = go.transform:GetComponent("Plain")
    assert(tostring(plain) == "Button (Behaviour)" and plain.enabled)
    plain.enabled = false
    assert(plain.sceneObject == go and plain.name == "Button")
    assert(go:GetComponent("Transform") == go.transform)
    assert(go:GetComponent("Nothing") == nil)
  )lua");
  EXPECT_EQ(button->GetComponent<Widget>()->presses, 5);
  EXPECT_FALSE(button->GetComponent<Plain>()->enabled());
}

// Deactivating Panel leaves the Button's own flag on but makes it inactive in the hierarchy.
// SceneObject.Find then passes over it, while a transform's Find still reaches inactive children.
TEST_F(EngineViewTest, SetActiveHidesFromFind) {
  Run(R"lua(
    local panel = SceneObject.Find("Panel")
    local button = SceneObject.Find("Button")
    panel:SetActive(false)
    assert(not panel.activeSelf and button.activeSelf and not button.activeInHierarchy)
    assert(SceneObject.Find("Button") == nil)
    assert(panel.transform:Find("Button") == button.transform)
  )lua");
  EXPECT_FALSE(panel->activeSelf());
  // Panel is inactive here, so the script walks down from the active Root to reach it instead of
  // asking SceneObject.Find.
  Run("SceneObject.Find('Root').transform:Find('Panel').sceneObject:SetActive(true)");
  EXPECT_TRUE(button->activeInHierarchy());
}

// `panel` and `button` are globals on purpose: the second chunk has to use the same script values
// after the frame that destroys their objects.
TEST_F(EngineViewTest, DestroyTakesEffectAtTheEndOfTheFrame) {
  Run(R"lua(
    panel = SceneObject.Find("Panel")
    button = panel.transform:Find("Button")
    Object.Destroy(panel)
    assert(panel.name == "Panel")
  )lua");
  // Destroy only marked the panel, whose name was still readable in the first chunk. This frame
  // carries the destruction out, for the child Button and its transform too.
  Step();
  Run(R"lua(
    expect_message(function() return panel.name end, "attempt to use a destroyed SceneObject")
    expect_error(function() button:Find("x") end, "attempt to use a destroyed Transform")
    assert(SceneObject.Find("Panel") == nil)
    Object.Destroy(panel)  -- a destroyed object reads as null: nothing happens
  )lua");
  EXPECT_EQ(root->transform()->childCount(), 0);
}

// The delay counts game time: after 0.25 s the Button is still there, after 0.25 + 0.3 = 0.55 s
// the 0.5 s have passed and it is gone. DestroyImmediate needs no frame, so the very next use of
// the object fails.
TEST_F(EngineViewTest, DestroyWithDelayAndDestroyImmediate) {
  Run("Object.Destroy(SceneObject.Find('Button'), 0.5)");
  Step(0.25f);
  Run("assert(SceneObject.Find('Button') ~= nil)");
  Step(0.3f);
  Run("assert(SceneObject.Find('Button') == nil)");
  Run("local r = SceneObject.New('Temp'); Object.DestroyImmediate(r); expect_error(function() r:SetActive(true) end, "
      "'destroyed SceneObject')");
}

TEST_F(EngineViewTest, PrintGoesToTheLogLikeLuasPrint) {
  // Drops what was logged before, since the checks below address the entries by index.
  log.Clear();
  Run(R"lua(
    print("a", 1, nil, true, 2.5)
    print(SceneObject.Find("Root"))
    print()
    Log.Warning("careful")
    Log.Error(42)
  )lua");
  auto entries = log.entries();
  // Three prints, one warning and one error make five entries; print() without arguments counts as
  // well, with empty text.
  ASSERT_EQ(entries.size(), 5u) << luatest::Joined(log);
  EXPECT_EQ(entries[0].text, "a\t1\tnil\ttrue\t2.5");
  EXPECT_EQ(entries[0].level, engine::LogLevel::Info);
  EXPECT_EQ(entries[1].text, "Root (SceneObject)");
  EXPECT_EQ(entries[2].text, "");
  EXPECT_EQ(entries[3].level, engine::LogLevel::Warning);
  EXPECT_EQ(entries[3].text, "careful");
  EXPECT_EQ(entries[4].level, engine::LogLevel::Error);
  EXPECT_EQ(entries[4].text, "42");
}

TEST_F(EngineViewTest, ApplicationQuitStopsAPlayerRun) {
  Run(R"lua(
    frames = 0
    function Update()
      frames = frames + 1
      if frames == 3 then Application.Quit() end
    end
  )lua");
  SceneObject::Create("Driver")->AddComponent<Driver>(lua);
  // The 100 frames are only a ceiling. Quit is called in the third Update and the run ends with
  // that frame, so `frames` stays at 3.
  player().Run({.frames = 100, .seconds = -1, .paced = false});
  EXPECT_TRUE(player().quitRequested());
  EXPECT_EQ(lua.GetGlobal("frames").number(), 3);
}

TEST_F(EngineViewTest, ApplicationProfileAndOpenURL) {
  // The list of opened addresses is static and outlives a test, so earlier entries would spoil the
  // exact comparison at the end.
  engine::Application::ClearOpenedURLs();
  Run(R"lua(
    assert(Application.isMobilePlatform and not Application.isEditor)
    assert(type(Application.version) == "string")
    assert(Application.targetFrameRate == 60)  -- the running Player's
    assert(Reachability.LocalNetwork == 2)
    Application.OpenURL("https://example.test/help")
    expect_error(function() Application.version = "2" end, "Application.version is read-only")
  )lua");
  EXPECT_EQ(engine::Application::openedURLs(), std::vector<std::string>{"https://example.test/help"});
}

// Two steps of 0.25 s give time 0.5 and frame count 2. With the scale at 0.5 the third step adds
// only 0.125, hence 0.625.
TEST_F(EngineViewTest, TimeFollowsThePlayer) {
  Step(0.25f);
  Step(0.25f);
  Run(R"lua(
    assert(math.abs(Time.time - 0.5) < 1e-6 and math.abs(Time.deltaTime - 0.25) < 1e-6)
    assert(Time.frameCount == 2)
    Time.timeScale = 0.5
  )lua");
  Step(0.25f);
  EXPECT_NEAR(engine::Time::timeAsDouble(), 0.625, 1e-6);
  Run("expect_error(function() Time.frameCount = 1 end, 'Time.frameCount is read-only')");
}

}  // namespace

// A script cannot build a tree deeper than the engine walks: the move past
// the limit is a Lua error and changes nothing; the tree it built lives and
// dies as usual.
TEST_F(EngineViewTest, ATreeDeeperThanTheLimitIsALuaError) {
  // Chain is level 1 and Link i is level i, so Link1000 is the last that fits; `last` and `built`
  // change only after SetParent succeeds and therefore still name it when the loop fails. For the
  // pair, the parent of `last` is level 999, which would put Inner at 1001. One level higher, Pair
  // lands at 999 and Inner at exactly 1000.
  Run(R"lua(
    local top = SceneObject.New("Chain")
    local last, built = top, 1
    local ok, err = pcall(function()
      for i = 2, 50000 do
        local next = SceneObject.New("Link" .. i)
        next.transform:SetParent(last.transform)
        last, built = next, i
      end
    end)
    assert(not ok and built == 1000, tostring(built))
    assert(tostring(err):find("SetParent: 'Link1001' under 'Link1000' would nest the tree deeper than 1000 levels",
                              1, true), tostring(err))
    local loose = SceneObject.New("Loose")
    expect_error(function() loose.transform.parent = last.transform end, "deeper than 1000 levels")
    assert(loose.transform.parent == nil)
    -- A subtree of two levels does not fit under level 999 either.
    local pair = SceneObject.New("Pair")
    SceneObject.New("Inner").transform:SetParent(pair.transform)
    expect_error(function() pair.transform:SetParent(last.transform.parent) end, "deeper than 1000 levels")
    pair.transform:SetParent(last.transform.parent.parent)
    -- Moving a node under its own descendant stays a quiet no-op.
    top.transform:SetParent(last.transform)
    assert(top.transform.parent == nil)
    Object.DestroyImmediate(top)
  )lua");
  // Runs frames after the deep chain is gone, so that anything its destruction left behind for a
  // later frame would show up here.
  StepFrames(2);
}
