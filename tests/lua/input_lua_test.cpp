// The input pieces as scripts see them: groups, control state, trigger
// entries.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/toggle.h"
#include "engine/ui/controls/toggle_group.h"
#include "engine/ui/events/event_trigger.h"
#include "lua/engine_view/engine_view.h"
#include "lua_test.h"

using namespace engine;

namespace {

// The toggles A and B and the button Ok are children of Tabs, which carries the ToggleGroup and
// the CanvasGroup. The toggles do not belong to the group yet; the script assigns it.
class InputLuaTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    SceneObject* tabs = SceneObject::Create("Tabs", true);
    tabs->AddComponent<ToggleGroup>();
    tabs->AddComponent<CanvasGroup>();
    for (const char* name : {"A", "B"}) {
      SceneObject* go = SceneObject::Create(name, true);
      go->transform()->SetParent(tabs->transform());
      // Both toggles start off, which lets the script check that the group reports none on before
      // it switches the first.
      go->AddComponent<Toggle>()->SetIsOnQuietly(false);
    }
    SceneObject* ok = SceneObject::Create("Ok", true);
    // Ok has to sit below Tabs: the script turns off `interactable` on the CanvasGroup there and
    // expects the button to become disabled.
    ok->transform()->SetParent(tabs->transform());
    ok->AddComponent<Button>();
    ok->AddComponent<EventTrigger>();
  }
};

// Switching B on turns A off. Switching B off is then refused, because the group keeps one toggle
// on until allowSwitchOff is set; only after that can SetAllTogglesOff clear the group.
// AddListener takes an EventTriggerType value or a plain number.
TEST_F(InputLuaTest, GroupsStateAndEntries) {
  Run(R"lua(
    local tabs = SceneObject.Find("Tabs")
    local group = tabs:GetComponent("ToggleGroup")
    local a = tabs.transform:Find("A"):GetComponent("Toggle")
    local b = tabs.transform:Find("B"):GetComponent("Toggle")
    a.group = group
    b.group = group
    assert(a.group == group)
    assert(not group.anyTogglesOn)
    a.isOn = true
    b.isOn = true
    assert(b.isOn and not a.isOn, "one on")
    b.isOn = false
    assert(b.isOn, "the last one stays on")
    group.allowSwitchOff = true
    group:SetAllTogglesOff()
    assert(not group:AnyTogglesOn())

    local ok = tabs.transform:Find("Ok"):GetComponent("Button")
    assert(ok.currentState == Control.State.Normal)
    tabs:GetComponent("CanvasGroup").interactable = false
    assert(ok.currentState == Control.State.Disabled and not ok:IsInteractable())

    local trigger = tabs.transform:Find("Ok"):GetComponent("EventTrigger")
    trigger:AddListener(EventTriggerType.Submit, function() end)
    trigger:AddListener(0, function() end)
    assert(trigger.entryCount == 2)
    trigger:RemoveAllListeners()
    assert(trigger.entryCount == 0)
  )lua");
}

}  // namespace
