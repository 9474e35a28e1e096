// Text and the rich-text label as scripts see them: the properties of
// their descriptions, read and written through a real Lua state.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/text/rich_text_label.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "lua/engine_view/engine_view.h"
#include "lua/engine_view/ui_lua.h"
#include "lua_test.h"

using namespace engine;

namespace {

// Each test gets two objects with a 300 by 60 rectangle, one holding a Text and the other a
// RichTextLabel. Scripts find them by name, while the pointers kept here let a test read the same
// components natively and compare.
class TextLuaTest : public luatest::LuaPlayerTest {
 protected:
  void SetUp() override {
    lua::OpenEngineView(lua);
    lua::BindUi(lua);
    auto* go = SceneObject::Create("Title", true);
    go->AddComponent<UiRect>();
    go->uiRect()->SetSizeDelta({300, 60});
    text = go->AddComponent<Text>();
    auto* other = SceneObject::Create("Notice", true);
    other->AddComponent<UiRect>();
    other->uiRect()->SetSizeDelta({300, 60});
    label = other->AddComponent<RichTextLabel>();
  }
  Text* text = nullptr;
  RichTextLabel* label = nullptr;
};

}  // namespace

TEST_F(TextLuaTest, ScriptsReadAndWriteTheTextSettings) {
  // The starting values are checked first, and the font size goes from 14 to 22, so a setter that
  // did nothing would show. The preferred sizes are read while the longer text is still set;
  // SetText then replaces it through the method instead of the property.
  Run(R"lua(
    local t = SceneObject.Find("Title"):GetComponent("Text")
    assert(t.text == "" and t.fontSize == 14 and t.alignment == TextAlign.UpperLeft)
    t.text = "Hi <b>there</b>"
    t.fontSize = 22
    t.fontStyle = FontStyle.Italic
    t.alignment = TextAlign.MiddleCenter
    t.lineSpacing = 1.25
    t.supportRichText = false
    t.horizontalOverflow = HorizontalWrapMode.Overflow
    t.verticalOverflow = VerticalWrapMode.Overflow
    t.bestFit = true
    t.bestFitMinSize = 8
    t.bestFitMaxSize = 30
    assert(t.preferredWidth > 50 and t.preferredHeight > 20)
    t:SetText("Bye")
    assert(t.text == "Bye")
  )lua");
  EXPECT_EQ(text->text(), "Bye");
  EXPECT_EQ(text->fontSize(), 22);
  EXPECT_EQ(text->fontStyle(), FontStyle::Italic);
  EXPECT_EQ(text->alignment(), TextAlign::MiddleCenter);
  EXPECT_FLOAT_EQ(text->lineSpacing(), 1.25f);
  EXPECT_FALSE(text->supportRichText());
  EXPECT_EQ(text->horizontalOverflow(), HorizontalWrapMode::Overflow);
  EXPECT_EQ(text->verticalOverflow(), VerticalWrapMode::Overflow);
  EXPECT_TRUE(text->bestFit());
  EXPECT_EQ(text->bestFitMinSize(), 8);
  EXPECT_EQ(text->bestFitMaxSize(), 30);
  // No frame is stepped in this test, so the rebuild that the changes ask for is still pending.
  EXPECT_TRUE(text->verticesDirty());
}

TEST_F(TextLuaTest, ScriptsReadALabelsLinks) {
  // Links are numbered from 0. With one link, index 1 is past the end and gives nil rather than an
  // error, and a point that hits no link gives -1.
  Run(R"lua(
    local l = SceneObject.Find("Notice"):GetComponent("RichTextLabel")
    l.text = 'See <link="rules">the rules</link>'
    assert(l.linkCount == 1)
    assert(l:GetLinkID(0) == "rules" and l:GetLinkText(0) == "the rules")
    assert(l:GetLinkID(1) == nil)
    assert(l:FindIntersectingLink(-9999, -9999, nil) == -1)
  )lua");
  // The label keeps its markup as written, although GetLinkText returns the words without the
  // tags.
  EXPECT_EQ(label->text(), "See <link=\"rules\">the rules</link>");
}
