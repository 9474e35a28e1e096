// Clicks on the links of a localized rich label, as a player's tap through
// the automation: the link's visible text reaches OnClick, whose listeners
// come from the object template or from scripts.
#include "shell/i18n/localization_text_link.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/text/text.h"
#include "localized_text_fixture.h"

using i18ntest::LocalizedTextTest;
using shell::LocalizationRichText;
using shell::LocalizationTextLink;

namespace {

// A label whose text has two links, a link component whose clicks set the
// "Status" text, on the camera canvas.
constexpr const char* kPanel = R"({
  "name": "Terms", "ui": true,
  "components": [{"type": "UiRect", "fields": {"sizeDelta": [320, 120]}}],
  "children": [
    {"name": "Label", "components": [
      {"type": "UiRect", "fields": {"sizeDelta": [300, 40]}},
      {"type": "LocalizationRichText", "fields": {
        "text": "terms_line", "fontSize": 18, "font": {"resource": "Arial@en"}}},
      {"type": "LocalizationTextLink", "fields": {
        "m_OnClick": [{"target": {"ref": "Status", "component": "Text"}, "method": "SetText"}]}}]},
    {"name": "Status", "components": [
      {"type": "UiRect", "fields": {"anchoredPosition": [0, -40], "sizeDelta": [300, 30]}},
      {"type": "Text", "fields": {"text": "none", "hitTarget": false}}]}
  ]
})";

class TextLinkTest : public LocalizedTextTest {
 protected:
  TextLinkTest() {
    Texts(R"({terms_line = 'Read <link="terms">the terms</link> or <link=faq>help</link> now'})");
    engine::SceneObject* panel = Make(kPanel);
    label = panel->transform()->Find("Label")->sceneObject()->GetComponent<LocalizationRichText>();
    status = panel->transform()->Find("Status")->sceneObject()->GetComponent<engine::Text>();
    Step();
  }
  // Where the middle of a character's cell shows on the screen.
  engine::Vector2 ScreenPointOf(int characterIndex) {
    const engine::TextLayout& l = label->layouter().layout();
    const engine::TextCharacterInfo& c = l.characters[static_cast<size_t>(characterIndex)];
    const engine::TextLineInfo& line = l.lines[static_cast<size_t>(c.line)];
    const float ppu = label->pixelsPerUnit();
    const engine::Vector3 local{(c.cursorPos.x + c.charWidth / 2) / ppu, (line.topY - line.height / 2) / ppu, 0};
    return engine::ScreenPoint::FromWorldPoint(camera, label->transform()->TransformPoint(local));
  }
  // A tap at the character's place through the scripts' Automation.
  void Tap(int characterIndex) {
    const engine::Vector2 p = ScreenPointOf(characterIndex);
    Run("Automation.Click({x = " + std::to_string(p.x) + ", y = " + std::to_string(p.y) + "})");
    StepFrames(3);
  }
  // The first character of the link's visible text.
  int FirstOf(int link) { return label->linkInfo()[static_cast<size_t>(link)].firstCharacterIndex; }

  LocalizationRichText* label = nullptr;
  engine::Text* status = nullptr;
};

TEST_F(TextLinkTest, ClickOnALinkSendsItsVisibleText) {
  ASSERT_EQ(label->text(), R"(Read <link="terms">the terms</link> or <link=faq>help</link> now)");
  ASSERT_EQ(label->linkCount(), 2);
  Tap(FirstOf(0) + 2);
  EXPECT_EQ(status->text(), "the terms");  // not its id
  Tap(FirstOf(1));
  EXPECT_EQ(status->text(), "help");
  Tap(0);  // "Read": no link there
  EXPECT_EQ(status->text(), "help");
}

TEST_F(TextLinkTest, ClickWithoutGuiCameraIsIgnored) {
  camera->sceneObject()->name = "OtherCamera";
  Tap(FirstOf(0));
  EXPECT_EQ(status->text(), "none");
  camera->sceneObject()->name = LocalizationTextLink::kCameraObjectName;  // looked up at each click
  Tap(FirstOf(0));
  EXPECT_EQ(status->text(), "the terms");
}

TEST_F(TextLinkTest, ScriptsListenAndFindTheLabel) {
  Run(R"lua(
    link = SceneObject.Find("Canvas/Terms/Label"):GetComponent("LocalizationTextLink")
    assert(link.Text == SceneObject.Find("Canvas/Terms/Label"):GetComponent("LocalizationRichText"))
    clicked = {}
    link.m_OnClick:AddListener(function(text) clicked[#clicked + 1] = text end)
  )lua");
  Tap(FirstOf(1) + 1);
  Run(R"lua(assert(#clicked == 1 and clicked[1] == "help", tostring(clicked[1])))lua");
  EXPECT_EQ(status->text(), "help");  // the template's listener too
}

TEST_F(TextLinkTest, LinkWithoutALabelDoesNothing) {
  engine::SceneObject* go = Make(R"({"name": "Bare", "ui": true, "components": [
      {"type": "UiRect", "fields": {"anchoredPosition": [0, 45], "sizeDelta": [300, 30]}},
      {"type": "Image"},
      {"type": "LocalizationTextLink"}]})");
  ASSERT_TRUE(go);
  EXPECT_EQ(go->GetComponent<LocalizationTextLink>()->Text(), nullptr);
  Run(R"lua(Automation.Click("Canvas/Bare"))lua");
  StepFrames(3);
  EXPECT_EQ(status->text(), "none");
}

}  // namespace
