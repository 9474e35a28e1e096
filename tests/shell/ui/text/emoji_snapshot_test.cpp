// An emoji chat line as the snapshot renderer draws it: glyphs from the font
// atlas, emoji from the material's emoji atlas (the demo package's table and
// atlas), compared with an expected PNG.
#include <gtest/gtest.h>

#include <string>

#include "emoji_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/snapshot/snapshot.h"
#include "support/expect_png.h"

namespace {

// The heart of the colour emoji font: a strong red, which no glyph of the
// white text and no grey of the font atlas comes near.
bool HeartRed(engine::Rgba8 c) { return c.r > 170 && c.g < 90 && c.b < 100; }

class EmojiSnapshotTest : public emojitest::EmojiTest {
 protected:
  EmojiSnapshotTest() : EmojiTest(emojitest::DemoResource("emoji.txt"), {"device.screen=[240,32]"}) {
    package.Write("Resources/emoji_atlas.png", emojitest::DemoResource("emoji_atlas.png"));
    package.Write("Resources/Material/emoji.mat", emojitest::DemoResource("Material/emoji.mat"));
    engine::Canvas* canvas = MakeCanvas();
    auto* background = engine::SceneObject::Create("Background", true);
    background->transform()->SetParent(canvas->transform(), false);
    background->uiRect()->SetSizeDelta({240, 32});
    background->AddComponent<engine::Image>()->SetColor({0.15f, 0.18f, 0.3f, 1});
    text = MakeText(canvas, {232, 32});
    text->SetFontSize(16);
    text->SetAlignment(engine::TextAlign::MiddleLeft);
    text->SetText("GG \U0001F600 spin \u2764 win \U0001F48E\U0001F1FA\U0001F1F8!");
  }
  int CountHeartRed(const engine::Texture& picture) {
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += HeartRed(picture.GetPixel(x, y));
    return n;
  }
  shell::EmojiText* text;
};

TEST_F(EmojiSnapshotTest, AChatLineShowsItsEmojiFromTheMaterialsAtlas) {
  text->SetMaterial(engine::BuiltinResources::Load<engine::Material>("Material/emoji"));
  ASSERT_TRUE(text->customMaterial());
  Step();
  ASSERT_EQ(text->text(), "GG [1] spin [2] win [7][4]!");
  auto picture = engine::Snapshot::Render();
  ASSERT_TRUE(picture);
  EXPECT_GT(CountHeartRed(*picture), 40);  // the heart, in the atlas's own colour
  testsupport::ExpectMatchesPng(*picture, "tests/shell/ui/text/expected", "emoji_chat_line.png");
}

TEST_F(EmojiSnapshotTest, WithoutAnEmojiAtlasTheSquaresSampleTheFontAtlas) {
  Step();
  auto picture = engine::Snapshot::Render();
  ASSERT_TRUE(picture);
  EXPECT_EQ(CountHeartRed(*picture), 0);
}

}  // namespace
