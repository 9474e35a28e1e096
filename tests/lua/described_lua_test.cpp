// One description per component type: the same declaration loads the type
// from a template, gives scripts its Lua class and answers SendMessage.
#include "lua/engine_view/described_lua.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/scene_object.h"
#include "engine/templates/component_registry.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"
#include "lua/engine_view/engine_view.h"
#include "lua/engine_view/ui_lua.h"
#include "lua_test.h"

using namespace engine;

namespace {

// A component with a member for each kind of description: plain field, enum, reference, event,
// method and message. The vector events is left undescribed on purpose of the test that expects
// scripts not to see it.
struct Spinner : Behaviour {
  APPCRADLE_OBJECT(Spinner, Behaviour)

 public:
  // Scripts see these as the numbers 0, 1 and 2, so reordering them changes what the enum test
  // expects.
  enum class Mode { Idle, Spin, Stop };
  float speed = 1;
  Mode mode = Mode::Idle;
  Ref<Transform> hub;
  Event<int> onStop;
  std::vector<std::string> events;
  int turns = 0;

  // Returns the running total and not the turns just added.
  int Turn(int times) { return turns += times; }
  void Stop() {
    mode = Mode::Stop;
    // Listeners receive the count from before they ran. In the template test turns is 2, so the
    // script hears 2, although the template's listener adds 10 and leaves turns at 12.
    onStop.Invoke(turns);
  }
  // Stores a copy of the text, because a string_view does not keep its characters alive.
  void OnClipEvent(std::string_view name) { events.emplace_back(name); }
};

// Has no members of its own, so whatever scripts find on it beyond speed comes from Spinner's
// description.
struct FastSpinner : Spinner {
  APPCRADLE_OBJECT(FastSpinner, Spinner)
};

// The one declaration of both types.
void RegisterSpinners() {
  // Links the names used in templates with the C++ values, so "Spin" in the wheel's text loads as
  // Spinner::Mode::Spin.
  DefineEnum<Spinner::Mode>(
      "SpinMode", {{"Idle", Spinner::Mode::Idle}, {"Spin", Spinner::Mode::Spin}, {"Stop", Spinner::Mode::Stop}});
  // The kind of entry decides who can reach it: scripts can read and write a Field, a
  // ScriptProperty with just a getter is read-only, a Method can be called by scripts and template
  // listeners, and SendMessage finds a Message but not a Method.
  RegisterComponent<Spinner>()
      .Field("speed", &Spinner::speed)
      .Field("mode", &Spinner::mode)
      .Field("hub", &Spinner::hub)
      .Field("onStop", &Spinner::onStop)
      .ScriptProperty("turns", [](const Spinner& s) { return s.turns; })
      .Method("Turn", &Spinner::Turn)
      .Method("Stop", &Spinner::Stop)
      .Message("OnClipEvent", &Spinner::OnClipEvent)
      .Enum<Spinner::Mode>("Mode");
  RegisterComponent<FastSpinner, Spinner>().Field("speed", &Spinner::speed);
}

// hub refers to the child by name, and onStop has a listener that calls Turn with the fixed
// argument 10 in place of the event's own number.
constexpr const char* kWheel = R"({
  "name": "Wheel",
  "components": [{"type": "Spinner", "fields": {"speed": 2.5, "mode": "Spin", "hub": {"ref": "Hub"},
                  "onStop": [{"target": {"ref": "", "component": "Spinner"}, "method": "Turn", "arg": 10}]}}],
  "children": [{"name": "Hub"}]
})";

class DescribedLuaTest : public luatest::LuaPlayerTest {
 protected:
  // Types are registered before they are bound, since binding an unknown name throws. This runs
  // before each test, so registering the same types again in one process has to work.
  void SetUp() override {
    RegisterSpinners();
    lua::OpenEngineView(lua);
    lua::BindDescribed(lua, "FastSpinner");  // brings Spinner along
  }
};

TEST_F(DescribedLuaTest, OneDeclarationLoadsScriptsAndMessages) {
  std::string error;
  auto prefab = LoadObjectTemplate(kWheel, "Wheel", &error);
  ASSERT_TRUE(prefab) << error;
  SceneObject* wheel = Instantiate(prefab.get());
  // Sets the name that the script passes to SceneObject.Find.
  wheel->name = "Wheel";
  auto* spinner = wheel->GetComponent<Spinner>();
  ASSERT_NE(spinner, nullptr);

  // hub is compared with the child found through the transform, which shows that the reference was
  // resolved on loading. Assigning nil at the end clears it again.
  Run(R"lua(
    local wheel = SceneObject.Find("Wheel")
    local s = wheel:GetComponent("Spinner")
    assert(tostring(s) == "Wheel (Spinner)")
    assert(s.speed == 2.5 and s.mode == Spinner.Mode.Spin and s.hub == wheel.transform:Find("Hub"))
    assert(s.enabled and s.isActiveAndEnabled)  -- Behaviour's description
    s.speed = 4
    s.mode = Spinner.Mode.Idle
    stops = {}
    s.onStop:AddListener(function(turns) stops[#stops + 1] = turns end)
    assert(s:Turn(2) == 2 and s.turns == 2)
    s:Stop()  -- the template's listener turns 10 first, then the script's hears 12
    assert(#stops == 1 and stops[1] == 2 and s.turns == 12, tostring(stops[1]))
    assert(wheel:SendMessage("OnClipEvent", "hit"))
    assert(not wheel:SendMessage("Turn", "1"))  -- a method, not a message
    assert(not wheel:SendMessage("Nothing", "x"))
    s.hub = nil
  )lua");
  EXPECT_FLOAT_EQ(spinner->speed, 4);
  // The script had set Idle, and Stop() then changed the mode, so the native value shows the later
  // of the two.
  EXPECT_EQ(spinner->mode, Spinner::Mode::Stop);
  EXPECT_EQ(spinner->turns, 12);
  // One entry, because the two messages that found no receiver left no trace.
  EXPECT_EQ(spinner->events, std::vector<std::string>{"hit"});
  EXPECT_EQ(spinner->hub.Get(), nullptr);
  EXPECT_TRUE(wheel->SendMessage("OnClipEvent", "native"));
  EXPECT_EQ(spinner->events.back(), "native");
  EXPECT_EQ(Top(), 0);
}

TEST_F(DescribedLuaTest, ScriptErrorsNameTheMemberAndTheExpectedType) {
  // Added directly, without a template, so the errors do not depend on loaded values.
  SceneObject::Create("Wheel")->AddComponent<Spinner>();
  // Errors give the class and member, also when a property is assigned. A scene object is not
  // turned into its transform: hub refuses it.
  Run(R"lua(
    local s = SceneObject.Find("Wheel"):GetComponent("Spinner")
    expect_error(function() s.turns = 1 end, "property 'turns' of Spinner is read-only")
    expect_error(function() s.speed = "fast" end, "bad argument #1 to 'Spinner.speed' (number expected, got string)")
    expect_error(function() s:Turn() end, "bad argument #1 to 'Spinner.Turn' (number expected, got no value)")
    expect_error(function() s:Turn(1, 2) end, "too many arguments to 'Spinner.Turn'")
    expect_error(function() s.hub = SceneObject.Find("Wheel") end, "Transform expected")
    expect_error(function() s.nothing = 1 end, "Spinner has no property 'nothing'")
    expect_error(function() return s.events end, "Spinner has no property 'events'")  -- not described: not seen
  )lua");
  EXPECT_EQ(Top(), 0);
}

TEST_F(DescribedLuaTest, AnEnumIsDeclaredOnceAndSeenThroughDerivedClasses) {
  // Comparing the tables with == tests identity, so the derived class must show the very same
  // table and not a copy.
  Run(R"lua(
    assert(FastSpinner.Mode == Spinner.Mode)
    local n = 0
    for _ in pairs(Spinner.Mode) do n = n + 1 end
    assert(n == 3 and Spinner.Mode.Idle == 0 and Spinner.Mode.Stop == 2)
  )lua");
  // The UI controls' enums are the tables their templates read.
  lua::BindUi(lua);
  for (const char* typeName : {"Image", "Text"}) {
    const ComponentType* type = ComponentRegistry::Find(typeName);
    ASSERT_NE(type, nullptr);
    ASSERT_FALSE(type->enums().empty()) << typeName;
    for (const TypeEnum& e : type->enums()) {
      // A global enum is reached by its own name, as TextAlign is, and another through its type,
      // as in Image.Type.
      const std::string table = e.global ? e.scriptName : std::string(typeName) + "." + e.scriptName;
      // The count finds names that exist in Lua alone. The loop below checks each native name and
      // value, so together they prove that both tables are equal.
      Run("n = 0; for _ in pairs(" + table + ") do n = n + 1 end");
      EXPECT_EQ(lua.GetGlobal("n").number(), static_cast<double>(e.table->values.size())) << table;
      for (auto& [name, value] : e.table->values)
        Run("assert(" + table + "." + name + " == " + std::to_string(value) + ", '" + table + "." + name + "')");
    }
  }
  // Fixes a few numbers by hand, since the loop would also accept values that had changed on both
  // sides. Type belongs to Image and must not appear on Graphic.
  Run("assert(Image.Type.Filled == 3 and TextAlign.MiddleCenter == 4 and Graphic.Type == nil)");
}

TEST_F(DescribedLuaTest, BindingAnUnknownTypeIsAClearError) {
  // Caught by hand because the exact message is compared, not just the exception's type.
  try {
    lua::BindDescribed(lua, "Nope");
    FAIL() << "expected an error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "no component type 'Nope' is registered");
  }
  lua::BindDescribed(lua, "Spinner");  // bound already: nothing changes
  Run("assert(SceneObject.New('W').transform ~= nil)");
}

}  // namespace
