// The recycling list as the scripts see it: its fields, enum and
// operations through the Lua binding layer, the callbacks it holds, and a
// bot script scrolling a list of 1,000 rows to its end.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "circular_list_fixture.h"
#include "engine/ui/controls/button.h"
#include "lua/engine_view/automation_script.h"

namespace {

using circulartest::Direction;

// Drives the list from Lua, where the scripts call Init and ShowList themselves, and then checks
// the outcome from C++. Short chunks go through Run and share the script global "list", set once
// in the constructor. The bot script goes through Play instead, which resumes it once per frame so
// that it can wait while the list scrolls. Counts of live Lua references show when the view takes
// and drops the callbacks it stores.
class CircularLuaTest : public circulartest::CircularListTest {
 protected:
  // The script global "list" is the CircularScrollView component, while the fixture's member of
  // the same name is the scene object. Horizontal scrolling is switched off here because these
  // tests do not go through Prepare.
  CircularLuaTest() {
    scroll->horizontal = false;
    Run(R"(list = SceneObject.Find("List"):GetComponent("CircularScrollView"))");
  }
  // Resumes the script and then steps a frame until it stops running or the frames are used up. A
  // script that never ends thus comes back as Running, after 3000 steps of 0.05 by default, and
  // does not hang the test.
  lua::AutomationScript::Status Play(const std::string& code, int frames = 3000) {
    script = std::make_unique<lua::AutomationScript>(state(), files.Write("bot.lua", code));
    for (int i = 0; i < frames && script->Resume() == lua::AutomationScript::Status::Running; ++i) Step(0.05f);
    return script->status();
  }
  testsupport::TempDir files;
  // Kept as a member so that its failure text can be read after Play returns. Being declared after
  // the directory, it is destroyed first.
  std::unique_ptr<lua::AutomationScript> script;
};

TEST_F(CircularLuaTest, ScriptsSetTheFieldsAndDriveTheOperations) {
  // Object names start at 0 and callback indices at 1, hence pairs such as "0:1", and
  // UpdateCell(4) fills the object named "3". After DisposeAll the list must make no more fill
  // calls, even for a new ShowList.
  Run(R"(
    assert(list.m_Direction == CircularScrollView.e_Direction.Horizontal)
    assert(list.m_Row == 1 and list.m_Spacing == 0 and list.m_CellObject == nil)
    list.m_Direction = CircularScrollView.e_Direction.Vertical
    list.m_Row = 2
    list.m_Spacing = 5
    filled = {}
    list:Init(function(go, index) table.insert(filled, go.name .. ":" .. index) end)
    assert(list.m_CellObject ~= nil and list.m_CellObject.name == "Cell")
    list:ShowList(5)
    assert(table.concat(filled, ",") == "0:1,1:2,2:3,3:4,4:5", table.concat(filled, ","))
    filled = {}
    list:ShowList("7")  -- a count as text does nothing
    assert(#filled == 0)
    list:UpdateCell(4)
    assert(table.concat(filled, ",") == "3:4", table.concat(filled, ","))
    filled = {}
    list:UpdateList()
    assert(table.concat(filled, ",") == "0:1,1:2,2:3,3:4,4:5", table.concat(filled, ","))
    list:UpdateSize()
    list:OnClickCell(list.m_CellObject)
    list:OnClickExpand(2)
    list:SetToPageIndex(1)
    list:OnBeginDrag(nil)
    list:OnDrag({})
    list:OnEndDrag()
    filled = {}
    list:DisposeAll()
    list:UpdateList()
    list:ShowList(5)
    assert(#filled == 0)
  )");
  EXPECT_EQ(view->m_Direction, Direction::Vertical);
  EXPECT_EQ(view->m_Row, 2);
  EXPECT_EQ(view->m_Spacing, 5);
  EXPECT_EQ(view->cellInfos()[3].pos, (engine::Vector3{105, -55, 0}));
}

TEST_F(CircularLuaTest, TheStoredCallbacksAreHeldUntilDroppedAndNeverCalledHere) {
  // Added before Init, so the template is already a button when it becomes the first cell that is
  // tapped below.
  cell->AddComponent<engine::Button>();
  // The baseline is taken before the view stores a callback, so later differences are the view's
  // own references.
  const int before = LiveReferences();
  Run(R"(
    list.m_Direction = CircularScrollView.e_Direction.Vertical
    clicks = 0
    local function click() clicks = clicks + 1 end
    list:Init(function() end, click, click)
    list:ShowList(3)
  )");
  // The same click function is passed twice and counts twice, once per stored callback, plus one
  // for the fill callback.
  EXPECT_EQ(LiveReferences(), before + 3);
  ASSERT_TRUE(view->onClickCallBack() && view->onButtonClickCallBack());
  // A player's tap on the first cell, and the scripts' own calls.
  Click({circulartest::kList.x + 50, circulartest::kList.y + circulartest::kList.h - 25});
  Run(R"(
    list:OnClickCell(list.m_CellObject)
    list:OnClickExpand(1)
    list:SetToPageIndex(1)
    assert(clicks == 0, clicks)
  )");
  // Init again replaces the fill and click callbacks; no button callback keeps the old one.
  Run("list:Init(function() end)");
  // The new fill callback takes the place of the old one, the click callback is dropped and the
  // old button callback stays: two references.
  EXPECT_EQ(LiveReferences(), before + 2);
  EXPECT_FALSE(view->onClickCallBack());
  Run("list:DisposeAll()");
  // DisposeAll lets go of the fill callback but not of the button callback, which is held until
  // the view is destroyed.
  EXPECT_EQ(LiveReferences(), before + 1);
  EXPECT_TRUE(view->onButtonClickCallBack());
  Run(R"(Object.Destroy(list))");
  Step();
  EXPECT_EQ(LiveReferences(), before);
}

TEST_F(CircularLuaTest, ABotScrollsAThousandRowsToTheEnd) {
  // Each drag goes up by 430 inside the list, and the limit of 300 flings turns a list that stops
  // recycling into a failure instead of an endless loop.
  const auto status = Play(R"lua(
    list.m_Direction = CircularScrollView.e_Direction.Vertical
    local shown, calls = {}, 0
    list:Init(function(go, index)
      calls = calls + 1
      shown[index] = go.name
      go.transform:Find("Label"):GetComponent("Text").text = "Row " .. index
    end)
    list:ShowList(1000)
    local flings = 0
    while shown[1000] == nil do
      Automation.Drag({x = 300, y = 150}, {x = 300, y = 580}, 0.1)
      Automation.WaitFrames(5)
      flings = flings + 1
      assert(flings < 300, "the end was not reached")
    end
    Automation.WaitSeconds(3)  -- the glide ends against the bottom
    assert(shown[1000] == "999", shown[1000])
    assert(Automation.FindByText("Row 1000") ~= nil)
    assert(Automation.FindByText("Row 995") ~= nil)
    assert(calls >= 1000, calls)
    local content = SceneObject.Find("List").transform:Find("Content")
    assert(content.childCount <= 12, content.childCount)  -- a thousand rows, a view's worth of objects
    -- Back to the top in one jump of the scroll view. The cells coming in
    -- come first in index order, before those leaving give their objects
    -- back, so a second view's worth is made.
    shown[1] = nil
    SceneObject.Find("List"):GetComponent("ScrollView").verticalNormalizedPosition = 1
    Automation.WaitFrames(2)
    assert(shown[1] == "0" and Automation.FindByText("Row 1") ~= nil)
    Automation.WaitSeconds(1)
  )lua");
  // Fatal on purpose: the checks below describe the state after the jump to the top, which a
  // script that stopped early never reached.
  ASSERT_EQ(status, lua::AutomationScript::Status::Finished) << script->failure() << "\n" << luatest::Joined(log);
  // Twice the 12 objects allowed while scrolling, since the jump fills the top cells before the
  // bottom ones give theirs back.
  EXPECT_LE(ObjectCount(), 24);
  EXPECT_EQ(view->maxCount(), 1000);
  EXPECT_TRUE(Consistent());
  EXPECT_TRUE(ObjectOf(0));
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-3f);
}

}  // namespace
