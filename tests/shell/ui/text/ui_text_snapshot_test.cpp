// A fitted paragraph as the snapshot rasteriser draws it (DejaVu Sans),
// compared with an expected PNG in expected/ beside the tests.
#include <gtest/gtest.h>

#include "../effects/effects_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/snapshot/snapshot.h"
#include "shell/ui/text/ui_text.h"
#include "support/expect_png.h"

using namespace engine;

using UITextSnapshotTest = effectstest::EffectsTest;

TEST_F(UITextSnapshotTest, AFittedParagraphFillsItsBox) {
  auto* box = Add<Image>(canvas, "Box", {0, 0}, {150, 80});
  box->SetColor({0.15f, 0.15f, 0.35f, 1});
  auto* text = Add<shell::UIText>(box, "Paragraph", {0, 0}, {150, 80});
  text->SetText("Spin the wheel every day to win coins, gems and a golden ticket for the grand prize draw.");
  text->SetBestFit(true);
  text->SetBestFitMinSize(8);
  text->SetBestFitMaxSize(24);
  Step();
  ASSERT_EQ(text->layouter().layout().visibleCharacterCount, 89);  // all of it
  EXPECT_EQ(text->layouter().layout().fontSizeUsedForBestFit, 14);
  EXPECT_EQ(text->VisibleLines(), 5);
  auto picture = Snapshot::Render();
  ASSERT_TRUE(picture);
  testsupport::ExpectMatchesPng(*picture, "tests/shell/ui/text/expected", "fitted_paragraph.png");
}
