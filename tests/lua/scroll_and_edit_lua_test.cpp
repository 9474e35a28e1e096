// The scroll view, scrollbar, input field with its keyboard, and the
// drop-down's list as scripts see them.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/controls/dropdown.h"
#include "engine/ui/controls/input_field.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/engine_view.h"
#include "lua/engine_view/ui_lua.h"
#include "lua_test.h"
#include "tests/engine/ui/controls/tall_content.h"

using namespace engine;

namespace {

class ScrollAndEditLuaTest : public luatest::LuaPlayerTest {
 protected:
  // The bindings come before the test scripts that use them, and the objects get the names those
  // scripts pass to SceneObject.Find.
  void SetUp() override {
    lua::OpenEngineView(lua);
    lua::BindUi(lua);
    SceneObject* list = SceneObject::Create("List", true);
    // The view is 800 high and its content 4000, which leaves 3200 to scroll and a scrollbar
    // handle of 800 / 4000 = 0.2.
    list->uiRect()->SetSizeDelta({400, 800});
    view = list->AddComponent<ScrollView>();
    controlstest::AddTallContent(view, 4000);
    SceneObject* bar = SceneObject::Create("Bar", true);
    bar->AddComponent<Scrollbar>();
    field = SceneObject::Create("Field", true)->AddComponent<InputField>();
    SceneObject::Create("Servers", true)->AddComponent<Dropdown>();
    Step();
  }
  // gtest runs TearDown before it destroys the fixture's members, so the player shuts down while
  // the Lua state is still open.
  void TearDown() override { player().Shutdown(); }

  // Plain pointers to components of the scene objects made in SetUp; the fixture never deletes
  // them.
  ScrollView* view = nullptr;
  InputField* field = nullptr;
};

TEST_F(ScrollAndEditLuaTest, AScrollViewIsReadMovedAndHeard) {
  // The vertical position counts from the bottom: 1 is the top, where the view starts. Attaching
  // the scrollbar brings it to the view's current 0.5, and after that setting the bar moves the
  // view.
  Run(R"lua(
    local view = SceneObject.Find("List"):GetComponent("ScrollView")
    assert(view.movementType == ScrollView.MovementType.Elastic)
    view.movementType = ScrollView.MovementType.Clamped
    view.horizontal = false
    assert(math.abs(view.verticalNormalizedPosition - 1) < 1e-6)
    heard = {}
    view.onValueChanged:AddListener(function(p) heard[#heard + 1] = p end)
    view.normalizedPosition = {x = 0, y = 0.5}
    assert(math.abs(view.verticalNormalizedPosition - 0.5) < 1e-6)
    view.velocity = {x = 0, y = 600}
    assert(view.velocity.y == 600)
    view:StopMovement()
    assert(view.velocity.y == 0)

    local bar = SceneObject.Find("Bar"):GetComponent("Scrollbar")
    bar.direction = Scrollbar.Direction.BottomToTop
    view.verticalScrollbar = bar
    assert(math.abs(bar.size - 0.2) < 1e-6 and math.abs(bar.value - 0.5) < 1e-6)
    bar.value = 0.25
  )lua");
  // The bar's 0.25 from the bottom is 0.75 from the top, and 0.75 * 3200 = 2400. It is read before
  // the step, so the content moves as soon as the bar's value is set.
  EXPECT_NEAR(view->content->anchoredPosition().y, 2400, 0.01f);
  // The script moved the view twice, to 0.5 and then to 0.25, yet after this step the listener has
  // heard a single event, carrying the last position.
  Step();
  Run(R"lua(
    assert(#heard == 1, #heard)
    assert(math.abs(heard[1].y - 0.25) < 1e-6 and heard[1].x == 0)
  )lua");
}

TEST_F(ScrollAndEditLuaTest, AnInputFieldHandsItsKeyboardToTheEndOfTheEdit) {
  // The listener reads `field.keyboard` while the edit is ending, so the keyboard must still be
  // attached, with its text, when onEndEdit runs.
  Run(R"lua(
    local field = SceneObject.Find("Field"):GetComponent("InputField")
    assert(field.keyboard == nil and not field.isFocused)
    field.contentType = ContentType.IntegerNumber
    field.characterLimit = 4
    ended = nil
    field.onEndEdit:AddListener(function(text)
      ended = text .. " " .. tostring(field.keyboard.done) .. " " .. field.keyboard.text
    end)
    field:ActivateInputField()
    assert(field.isFocused and field.keyboard.active)
  )lua");
  // The minus sign counts towards the limit: "-", "1", "2" and "3" make four characters, so the
  // final "4" is dropped.
  field->Type("-12x34");  // x refused, then full at 4
  // `ended` joins the field's text, the keyboard's `done` flag and the keyboard's text, so "-123
  // true -123" shows that the keyboard was already done when the listener ran.
  Run(R"lua(
    local field = SceneObject.Find("Field"):GetComponent("InputField")
    assert(field.text == "-123", field.text)
    assert(field.caretPosition == 4)
    field.caretPosition = 1
    field:DeactivateInputField()
    assert(ended == "-123 true -123", ended)
    assert(not field.keyboard.active and not field.keyboard.wasCanceled)
  )lua");
  EXPECT_EQ(field->caretPosition(), 1);
}

TEST_F(ScrollAndEditLuaTest, LuaValidatorsAnswerWithTheTextToInsert) {
  // A baseline, so that the later checks measure only what the validator adds and releases.
  const int before = lua.liveReferences();
  // A validator gets the text so far and the character offered. Returning nil, returning "" and
  // raising an error each insert nothing.
  Run(R"lua(
    local field = SceneObject.Find("Field"):GetComponent("InputField")
    seen = {}
    field:AddValidator(function(text, added)
      seen[#seen + 1] = text .. "+" .. added
      if added == "x" then return nil end
      if added == "y" then return "" end
      if added == "z" then error("no z") end
      if added == "w" then return "\u{e9}tc" end  -- the first character counts
      return added:upper()
    end)
    assert(field.validatorCount == 1)
    expect_error(function() field:AddValidator(nil) end, "AddValidator needs a function")
  )lua");
  // One reference for the accepted function; the refused nil leaves none behind.
  EXPECT_EQ(lua.liveReferences(), before + 1);
  field->Type("axbyczw\xE2\x82\xAC");
  EXPECT_EQ(field->text(), "ABC\xC3\xA9\xE2\x82\xAC");
  EXPECT_TRUE(log.ContainsSubstring("no z")) << luatest::Joined(log);
  // Eight characters give eight calls, refused ones included. "A+x" is followed by "A+b", which
  // shows that x never entered the text.
  Run(R"lua(
    local expected = {"+a", "A+x", "A+b", "AB+y", "AB+c", "ABC+z", "ABC+w", "ABC\u{e9}+\u{20ac}"}
    assert(#seen == #expected, table.concat(seen, " "))
    for i, s in ipairs(expected) do assert(seen[i] == s, i .. ": " .. seen[i]) end
    local field = SceneObject.Find("Field"):GetComponent("InputField")
    field:ClearValidators()
    assert(field.validatorCount == 0)
  )lua");
  // ClearValidators must release the Lua function, or the state would keep it for as long as the
  // field lives.
  EXPECT_EQ(lua.liveReferences(), before);
}

TEST_F(ScrollAndEditLuaTest, ADropdownListOpensAndClosesFromScript) {
  // `isShown` is read straight after each call with no step between, so Show and Hide must take
  // effect at once.
  Run(R"lua(
    local d = SceneObject.Find("Servers"):GetComponent("Dropdown")
    d:Show()
    assert(not d.isShown)  -- no options: nothing to show
    d:AddOptions({"ann", "qa"})
    d:Show()
    assert(d.isShown)
    d:Hide()
    assert(not d.isShown)
  )lua");
}

}  // namespace
