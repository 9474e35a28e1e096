// The UI controls as scripts see them: components by name, properties,
// and Lua functions as event listeners.
#include "lua/engine_view/ui_lua.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/scene_object.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/slider.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"

using namespace engine;

namespace {

// A Panel is built with one child for each control, so scripts reach them with
// panel.transform:Find. The pointers kept here serve the native side of the tests: checking what a
// script changed, and acting on a control as a user would.
class UiLuaTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    lua::BindUi(lua);
    panel = SceneObject::Create("Panel", true);
    // Parenting is what makes a child findable by name under Panel; the object is returned so that
    // components can be added to it.
    auto child = [&](const char* name) {
      SceneObject* go = SceneObject::Create(name, true);
      go->transform()->SetParent(panel->transform());
      return go;
    };
    SceneObject* title = child("Title");
    title->AddComponent<Text>()->SetText("Hello");
    SceneObject* enter = child("Enter");
    enter->AddComponent<Image>();
    button = enter->AddComponent<Button>();
    toggle = child("Box")->AddComponent<Toggle>();
    field = child("Field")->AddComponent<InputField>();
    SceneObject* servers = child("Servers");
    dropdown = servers->AddComponent<Dropdown>();
    // The caption is the Text of "Title", so choosing an option overwrites the title. A test that
    // sets both has to expect the option's text there.
    dropdown->captionText = title->GetComponent<Text>();
    slider = child("Volume")->AddComponent<Slider>();
    bar = child("Bar")->AddComponent<Image>();
  }

  SceneObject* panel = nullptr;
  Button* button = nullptr;
  Toggle* toggle = nullptr;
  InputField* field = nullptr;
  Dropdown* dropdown = nullptr;
  Slider* slider = nullptr;
  Image* bar = nullptr;
};

TEST_F(UiLuaTest, ComponentsByNameHaveTheirOwnProperties) {
  // Out-of-range values are brought back into range: fillAmount 1.5 becomes 1, and value 9 with
  // three options becomes 2, the last index. The limit of 3 is set before the text, so "abcdef" is
  // cut to "abc". The slider gets its maximum of 10 first; 6.6 then rounds to 7, which is 0.7 of
  // the range.
  Run(R"lua(
    local panel = SceneObject.Find("Panel").transform
    local title = panel:Find("Title"):GetComponent("Text")
    assert(title.text == "Hello")
    title.text = "Bye"
    title.fontSize = 20
    title.alignment = TextAlign.MiddleCenter

    -- a base type's name hands out the control's own class
    local image = panel:Find("Enter"):GetComponent("Graphic")
    assert(image.fillAmount == 1 and image.hitTarget)
    local bar = panel:Find("Bar"):GetComponent("Image")
    bar.type = Image.Type.Filled
    bar.fillAmount = 1.5
    assert(bar.fillAmount == 1)

    local button = panel:Find("Enter"):GetComponent("Control")
    assert(button.interactable)
    button.interactable = false

    local box = panel:Find("Box"):GetComponent("Toggle")
    box.isOn = false
    local field = panel:Find("Field"):GetComponent("InputField")
    field.characterLimit = 3
    field.text = "abcdef"
    assert(field.text == "abc")

    local servers = panel:Find("Servers"):GetComponent("Dropdown")
    servers:AddOptions({"ann", "qa", "prod"})
    servers.value = 9
    assert(servers.value == 2 and servers.optionCount == 3)
    assert(servers:GetOptionText(1) == "qa" and servers:GetOptionText(3) == nil)
    assert(servers.captionText.text == "prod")

    local volume = panel:Find("Volume"):GetComponent("Slider")
    volume.maxValue = 10
    volume.wholeNumbers = true
    volume.value = 6.6
    assert(volume.value == 7 and math.abs(volume.normalizedValue - 0.7) < 1e-6)
  )lua");
  // The script wrote "Bye" here, but selecting the third option later put "prod" into the shared
  // caption.
  EXPECT_EQ(panel->transform()->Find("Title")->sceneObject()->GetComponent<Text>()->text(), "prod");
  EXPECT_EQ(panel->transform()->Find("Title")->sceneObject()->GetComponent<Text>()->fontSize(), 20);
  EXPECT_EQ(bar->type(), Image::Type::Filled);
  EXPECT_FALSE(button->interactable());
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(field->text(), "abc");
  EXPECT_EQ(slider->value(), 7);
}

TEST_F(UiLuaTest, LuaFunctionsListenToControlEvents) {
  // The options are added before the dropdown's listener, so adding them cannot show up in `seen`.
  // The two quiet setters change the value without an event; onEndEdit is invoked straight from
  // the script with its own text.
  Run(R"lua(
    local panel = SceneObject.Find("Panel").transform
    seen = {}
    local button = panel:Find("Enter"):GetComponent("Button")
    button.onClick:AddListener(function() seen[#seen + 1] = "click" end)
    local box = panel:Find("Box"):GetComponent("Toggle")
    box.onValueChanged:AddListener(function(on) seen[#seen + 1] = "box " .. tostring(on) end)
    local field = panel:Find("Field"):GetComponent("InputField")
    field.onValueChanged:AddListener(function(s) seen[#seen + 1] = "field " .. s end)
    field.onEndEdit:AddListener(function(s) seen[#seen + 1] = "end " .. s end)
    local servers = panel:Find("Servers"):GetComponent("Dropdown")
    servers:AddOptions({"ann", "qa"})
    servers.onValueChanged:AddListener(function(i) seen[#seen + 1] = "server " .. i end)
    local volume = panel:Find("Volume"):GetComponent("Slider")
    volume.onValueChanged:AddListener(function(v) seen[#seen + 1] = "volume " .. v end)

    assert(button:Press())
    box.isOn = false
    box:SetIsOnQuietly(true)
    field.text = "id"
    field.onEndEdit:Invoke("typed")
    servers.value = 1
    servers:SetValueQuietly(0)
    volume.value = 0.5
    assert(button.onClick.listenerCount == 1)
  )lua");
  // Native actions reach the same listeners.
  field->Type("7");
  // SetIsOnQuietly(true) had switched the toggle back on, so this press turns it off and gives a
  // second "box false". Typing "7" after "id" gives "field id7".
  toggle->Press();
  // The count is compared before the entries, so an extra event, such as one from a quiet setter,
  // fails with the full list in the message.
  Run(R"lua(
    local expected = {"click", "box false", "field id", "end typed", "server 1", "volume 0.5", "field id7",
                      "box false"}
    assert(#seen == #expected, "got " .. table.concat(seen, ", "))
    for i, s in ipairs(expected) do assert(seen[i] == s, i .. ": " .. tostring(seen[i])) end
  )lua");
}

TEST_F(UiLuaTest, AFailingListenerIsLoggedAndTheOthersRun) {
  // The failing listener is added first, so `after` can be set only if the event carries on past
  // the error. A nil listener is refused when it is added, not when the event fires.
  Run(R"lua(
    local button = SceneObject.Find("Panel").transform:Find("Enter"):GetComponent("Button")
    button.onClick:AddListener(function() error("listener broke") end)
    button.onClick:AddListener(function() after = true end)
    expect_error(function() button.onClick:AddListener(nil) end, "AddListener needs a function")
  )lua");
  // Press still reports success: a listener's error goes to the log and does not reach the caller.
  EXPECT_TRUE(button->Press());
  EXPECT_TRUE(log.ContainsSubstring("listener broke")) << luatest::Joined(log);
  Run("assert(after == true)");
}

TEST_F(UiLuaTest, ListenersAreReleasedWithTheirControlOrOnRemoval) {
  // Opening the view may already hold references, so the test counts from this number and not from
  // zero.
  const int before = lua.liveReferences();
  Run(R"lua(
    local t = SceneObject.Find("Panel").transform
    t:Find("Enter"):GetComponent("Button").onClick:AddListener(function() end)
    t:Find("Box"):GetComponent("Toggle").onValueChanged:AddListener(function() end)
  )lua");
  // Each listener holds one reference to its Lua function, which keeps the function alive until
  // the listener goes.
  EXPECT_EQ(lua.liveReferences(), before + 2);
  Run(R"lua(SceneObject.Find("Panel").transform:Find("Enter"):GetComponent("Button").onClick:RemoveAllListeners())lua");
  EXPECT_EQ(lua.liveReferences(), before + 1);
  // The event object is kept in a global so that it outlives its control. It adds nothing to the
  // count, as the check after the destruction expects exactly `before`.
  Run(R"lua(
    event = SceneObject.Find("Panel").transform:Find("Box"):GetComponent("Toggle").onValueChanged
  )lua");
  // Destroying at once lets the next line check the count without stepping a frame. `toggle`
  // points to a destroyed component from here on and must not be used again.
  Object::DestroyImmediate(toggle->sceneObject());
  EXPECT_EQ(lua.liveReferences(), before);
  // The script's event object is still there, so it has to notice that its control is gone and
  // raise an error instead of reaching into it.
  Run(R"lua(expect_error(function() event:AddListener(function() end) end, "destroyed control"))lua");
}

}  // namespace
