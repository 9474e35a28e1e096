// What scripts and templates see of an EmojiText: the text property takes
// emoji and returns tokens, through its own class and the Text one alike,
// SetUITextThatHasEmoji converts, and a template's text and material load.
#include <gtest/gtest.h>

#include <string>

#include "../script_bound_fixture.h"
#include "emoji_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/templates/instantiate.h"
#include "engine/templates/object_template.h"

namespace {

// Puts the emoji table of emojitest::kTable into the script fixture's package, so Lua code and
// templates can be tested against known tokens such as [12] for 1F600.
class EmojiScriptTest : public scriptbound::ScriptBoundTest {
 protected:
  EmojiScriptTest() {
    package.Write("Resources/emoji.txt", emojitest::kTable);
    // The shared table is read once per process, so one cached by an earlier test would hide the
    // file just written.
    shell::EmojiTable::ForgetShared();
  }
  // Drops the table read here, so that the next test in the process reads its own.
  ~EmojiScriptTest() override { shell::EmojiTable::ForgetShared(); }
};

TEST_F(EmojiScriptTest, ScriptsWriteEmojiAndReadTokens) {
  auto* go = engine::SceneObject::Create("Chat", true);
  go->transform()->SetParent(canvas->transform(), false);
  auto* text = go->AddComponent<shell::EmojiText>();
  Run(R"(
    local chat = SceneObject.Find("Chat")
    local t = chat:GetComponent("EmojiText")
    t.text = "gg \u{1F600}"
    assert(t.text == "gg [12]", t.text)
    assert(t:SetUITextThatHasEmoji("\u{1F1FA}\u{1F1F8}!") == "[us]!")
    assert(t.text == "gg [12]")  -- converting stores nothing
    t:SetText("\u{2764}")
    assert(t.text == "[2]")
    chat:GetComponent("Text").text = "\u{263A} ok"
    assert(t.text == "[smile] ok")
  )");
  EXPECT_EQ(text->text(), "[smile] ok");
}

TEST_F(EmojiScriptTest, ATemplateTextIsStoredAsTokensAndItsMaterialFindsTheAtlas) {
  package.Write("Resources/emoji_atlas.png", emojitest::DemoResource("emoji_atlas.png"));
  package.Write("Resources/Material/emoji.mat", emojitest::DemoResource("Material/emoji.mat"));
  std::string error;
  auto prefab = engine::LoadObjectTemplate(R"({
    "name": "ChatLine", "ui": true,
    "components": [{"type": "EmojiText", "fields": {
      "fontSize": 18, "text": "hi \u2764\ufe0f", "material": {"resource": "Material/emoji"}}}]})",
                                           "ChatLine", &error);
  ASSERT_TRUE(prefab) << error;
  engine::SceneObject* line = engine::Instantiate(prefab.get(), canvas->transform());
  auto* text = line->GetComponent<shell::EmojiText>();
  ASSERT_TRUE(text);
  // The pair 2764 FE0F is not in the table, so the match falls back to 2764 alone and the selector
  // stays behind the token.
  EXPECT_EQ(text->text(), "hi [2]\uFE0F");
  EXPECT_EQ(text->fontSize(), 18);
  ASSERT_TRUE(text->customMaterial());
  // The cast gives null for an empty slot as well as for another kind of texture, so the assert
  // covers both.
  auto* atlas = dynamic_cast<engine::Texture*>(text->customMaterial()->GetTexture("_EmojiTex"));
  ASSERT_TRUE(atlas);
  EXPECT_EQ(atlas->width(), 96);  // the demo's atlas: 4 x 4 cells of 24 pixels
  EXPECT_EQ(atlas->height(), 96);
}

}  // namespace
