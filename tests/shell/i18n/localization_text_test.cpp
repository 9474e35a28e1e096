// The plain localized text: the design-time key shown before the first
// frame, line breaks written as a backslash and "n", and its script face.
#include "shell/i18n/localization_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/text/text.h"
#include "localized_text_fixture.h"

using i18ntest::LocalizedTextTest;
using shell::LocalizationText;

namespace {

class PlainTextTest : public LocalizedTextTest {
 protected:
  PlainTextTest() {
    Texts(R"({
      ["line1\nline2"] = "First\\nSecond",
      title = "Title",
      greet = "Hi {0}",
    })");
  }
  // A Text with a LocalizationText whose design-time key is `key` (JSON).
  engine::Text* MakeText(const std::string& keyJson, const char* name = "Label") {
    engine::SceneObject* go = Make(std::string(R"({"name": ")") + name + R"(", "ui": true, "components": [
        {"type": "Text", "fields": {"text": "design"}},
        {"type": "LocalizationText", "fields": {"key": )" +
                                   keyJson + R"(, "fontName": "Arial"}}]})");
    return go ? go->GetComponent<engine::Text>() : nullptr;
  }
};

TEST_F(PlainTextTest, DesignTimeKeyIsShownBeforeTheFirstFrame) {
  engine::Text* text = MakeText(R"("line1\\nline2")");  // a backslash and n, as typed
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text(), "design");
  Step();
  EXPECT_EQ(text->text(), "First\nSecond");  // looked up with a line break, shown on two lines
  auto* component = text->GetComponent<LocalizationText>();
  ASSERT_TRUE(component->localizedKey());
  EXPECT_EQ(*component->localizedKey(), "line1\nline2");

  // Not registered with the service: a refresh leaves it as it is.
  Texts(R"({["line1\nline2"] = "Changed"})");
  l10n().OnSwitchLanguage();
  EXPECT_EQ(text->text(), "First\nSecond");

  // Without a design-time key the text keeps what it had.
  engine::Text* other = MakeText(R"("")", "Other");
  Step();
  EXPECT_EQ(other->text(), "design");
}

TEST_F(PlainTextTest, MissingTextComponentIsReported) {
  Make(R"({"name": "Lonely", "ui": true, "components": [{"type": "LocalizationText", "fields": {"key": "title"}}]})");
  Step();
  EXPECT_EQ(ErrorCount("LocalizationText on 'Lonely': no Text to show the text in"), 1u) << luatest::Joined(log);
}

TEST_F(PlainTextTest, ScriptFace) {
  ASSERT_TRUE(MakeText(R"("title")"));
  Step();
  Run(R"lua(
    local go = SceneObject.Find("Canvas/Label")
    local l, text = go:GetComponent("LocalizationText"), go:GetComponent("Text")
    assert(l.key == "title" and l.fontName == "Arial")
    assert(text.text == "Title")
    l:SetTextKey("greet", "Ann")
    assert(text.text == "Hi Ann", text.text)
    l:SetTextKeyByLuaTable("greet", {"Bob"})
    assert(text.text == "Hi Bob", text.text)
    l:SetTextKeyWithMultiValue("greet", {x = 1}, " !")
    assert(text.text == "Hi {0} !", text.text)
    l:SetTextValue("a\\nb")                  -- a literal value gets its line breaks too
    assert(text.text == "a\nb", text.text)
    l.fontName = "Other"
    l.key = "greet"
    assert(l.fontName == "Other" and l.key == "greet")
  )lua");
}

}  // namespace
