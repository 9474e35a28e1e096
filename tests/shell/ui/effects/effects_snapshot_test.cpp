// What the effects look like, drawn by the snapshot rasteriser with DejaVu
// Sans and compared with expected PNGs in expected/ beside the tests.
#include <gtest/gtest.h>

#include "effects_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/text/text.h"
#include "shell/ui/effects/vh_gradient.h"
#include "shell/ui/effects/vh_grey_image_and_text.h"
#include "shell/ui/effects/vh_skewed_image.h"
#include "support/expect_png.h"

using namespace engine;

namespace {

// Builds small scenes on a 160 x 90 screen, renders each to a texture and checks it twice: a few
// pixels by exact value, then the whole picture against a PNG. The pixel checks say in numbers
// what the effect must do, while the PNG catches the rest. Positions are offsets from the parent's
// centre, and pixel rows count from the bottom, so a child at {0, -28} is centred on row 17.
constexpr const char* kExpected = "tests/shell/ui/effects/expected";

class EffectsSnapshotTest : public effectstest::EffectsTest {
 protected:
  // As large as the screen and added first in each test, so that what comes later is drawn over
  // it.
  Image* Background(Color color) {
    auto* image = Add<Image>(canvas, "Background", {0, 0}, {160, 90});
    image->SetColor(color);
    return image;
  }
  // 2 x 2: red and green at the bottom, blue and white at the top.
  static std::shared_ptr<Texture> Quarters() {
    auto t = std::make_shared<Texture>(2, 2);
    t->SetPixels32({{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
    return t;
  }
  std::shared_ptr<Texture> Picture() {
    // The step lets the canvas build its meshes and layouts before they are drawn.
    Step();
    auto picture = Snapshot::Render();
    // ASSERT_TRUE cannot be used in a function that returns a value, so each caller asserts again
    // before it dereferences the picture.
    EXPECT_TRUE(picture);
    return picture;
  }
};

}  // namespace

TEST_F(EffectsSnapshotTest, AGradientTitle) {
  Background({0.1f, 0.1f, 0.2f, 1});
  auto* title = Add<Text>(canvas, "Title", {0, 15}, {150, 44});
  title->SetText("JACKPOT");
  title->SetFontSize(30);
  title->SetFontStyle(FontStyle::Bold);
  title->SetAlignment(TextAlign::MiddleCenter);
  auto* gradient = title->sceneObject()->AddComponent<shell::VHGradient>();
  gradient->topColor = {1, 0.9f, 0.2f, 1};
  gradient->bottomColor = {0.8f, 0, 0, 1};
  // Keeps the default gradient, white at the top and black at the bottom, which makes its pixels
  // easy to work out.
  auto* bar = Add<Image>(canvas, "Bar", {0, -28}, {120, 16});
  bar->sceneObject()->AddComponent<shell::VHGradient>();
  auto picture = Picture();
  ASSERT_TRUE(picture);
  // The bar's rows from 9 to 24: pixel centres 0.5 and 15.5 above its bottom.
  EXPECT_EQ(picture->GetPixel(80, 9), (Rgba8{8, 8, 8, 255}));
  // The bar is 16 high: 15.5 / 16 x 255 = 247, and for the lowest row 0.5 / 16 x 255 = 8.
  EXPECT_EQ(picture->GetPixel(80, 24), (Rgba8{247, 247, 247, 255}));
  testsupport::ExpectMatchesPng(*picture, kExpected, "gradient_title.png");
}

TEST_F(EffectsSnapshotTest, SkewedImages) {
  Background({0.3f, 0.3f, 0.3f, 1});
  auto* left = Add<shell::VHSkewedImage>(canvas, "Ribbon", {-40, 0}, {50, 30});
  left->SetSprite(Sprite::Create(Quarters(), Rect{0, 0, 2, 2}));
  left->SetSkewVector({10, 0});
  auto* right = Add<shell::VHSkewedImage>(canvas, "Ramp", {40, 0}, {50, 30});
  right->SetSprite(Sprite::Create(Quarters(), Rect{0, 0, 2, 2}));
  right->SetSkewVector({0, 8});
  right->SetColor({1, 1, 1, 0.6f});
  auto picture = Picture();
  ASSERT_TRUE(picture);
  // The ribbon's bottom-left corner moved left, its top-left corner right.
  EXPECT_EQ(picture->GetPixel(16, 31), (Rgba8{255, 0, 0, 255}));
  // Without the skew the ribbon would span x 15 to 65 and y 30 to 60 and cover both points. Here
  // the background shows instead, because the left edge has moved past x = 16 near the top.
  EXPECT_EQ(picture->GetPixel(16, 58), (Rgba8{76, 76, 76, 255}));
  testsupport::ExpectMatchesPng(*picture, kExpected, "skewed_image.png");
}

TEST_F(EffectsSnapshotTest, AGreyedPanelBesideTheSamePanelInColour) {
  effectstest::AddGreyMaterial(package);
  Background({0.05f, 0.3f, 0.1f, 1});
  // Builds the same panel twice, so the greying of the right one is the only difference between
  // them.
  for (float x : {-40.f, 40.f}) {
    auto* panel = Add<Image>(canvas, x < 0 ? "Colour" : "Grey", {x, 0}, {70, 80});
    panel->SetColor({0.2f, 0.4f, 0.9f, 1});
    auto* badge = Add<Image>(panel, "Badge", {-18, 22}, {24, 24});
    badge->SetColor({1, 0.1f, 0.1f, 1});
    auto* photo = Add<RawImage>(panel, "Photo", {18, 22}, {24, 24});
    photo->SetTexture(Quarters());
    auto* label = Add<Text>(panel, "Label", {0, -18}, {66, 30});
    label->SetText("PLAY");
    label->SetFontSize(22);
    label->SetFontStyle(FontStyle::Bold);
    label->SetAlignment(TextAlign::MiddleCenter);
    label->SetColor({1, 0.85f, 0, 1});
    // Comes after the children, so that badge, photo and label are there when the panel is greyed.
    if (x > 0) panel->sceneObject()->AddComponent<shell::VHGreyImageAndText>()->setGrey(true);
  }
  auto picture = Picture();
  ASSERT_TRUE(picture);
  // Badge centres: red on the left, its luminance on the right; the
  // background between them stays green.
  EXPECT_EQ(picture->GetPixel(22, 67), (Rgba8{255, 26, 26, 255}));
  // The badge is at 80 + 40 - 18 = 102 across and 45 + 22 = 67 up. Its 255,26,26 becomes 0.299 x
  // 255 + 0.587 x 26 + 0.114 x 26 = 94 in each channel.
  EXPECT_EQ(picture->GetPixel(102, 67), (Rgba8{94, 94, 94, 255}));
  // Both panels end at y = 85, so row 88 is plain background and must keep its colour.
  EXPECT_EQ(picture->GetPixel(80, 88), (Rgba8{13, 76, 26, 255}));
  testsupport::ExpectMatchesPng(*picture, kExpected, "greyed_panel.png");
}
