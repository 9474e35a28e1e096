// UIText's own best fit: the font size steps down one point at a time from
// the maximum until every character shows, on real layouts of DejaVu Sans;
// the line count after each mesh build; the mesh snapped to the pixel grid
// as a whole.
#include "shell/ui/text/ui_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/text/rich_text_markup.h"
#include "engine/ui/text/text_layouter.h"
#include "engine/ui_rect.h"
#include "engine/utf8.h"
#include "support/test_player.h"

using namespace engine;

namespace {

constexpr const char* kParagraph =
    "Spin the wheel every day to win coins, gems and a golden ticket for the grand prize draw.";

class UITextTest : public testsupport::PlayerTest {
 protected:
  UITextTest() { canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>(); }

  shell::UIText* Make(const std::string& content, Vector2 size, bool bestFit = true) {
    auto* go = SceneObject::Create("Label", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->uiRect()->SetSizeDelta(size);
    auto* text = go->AddComponent<shell::UIText>();
    text->SetText(content);
    text->SetBestFit(bestFit);
    text->SetBestFitMinSize(20);
    text->SetBestFitMaxSize(40);
    return text;
  }
  // Layouts one rebuild (the next frame) makes.
  int64_t LayoutsOfNextBuild(shell::UIText* t) {
    const int64_t before = t->layouter().layoutCount();
    Step();
    return t->layouter().layoutCount() - before;
  }
  // Whether every character of the text shows at `size` in the text's rectangle.
  static bool AllVisibleAt(shell::UIText* t, int size) {
    TextSettings s = t->GetGenerationSettings({t->uiRect()->rect().width, t->uiRect()->rect().height});
    s.bestFit = false;
    s.fontSize = size;
    TextLayouter generator;
    generator.Populate(t->text(), s);
    return generator.layout().visibleCharacterCount == static_cast<int>(engine::utf8::CountCodePoints(t->text()));
  }
  static int SizeUsed(shell::UIText* t) { return t->layouter().layout().fontSizeUsedForBestFit; }
  static int Quads(const shell::UIText* t) { return static_cast<int>(t->mesh().vertices.size() / 4); }

  Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(UITextTest, BestFitTakesTheLargestSizeAtWhichEveryCharacterShows) {
  struct Case {
    const char* what;
    std::string text;
    Vector2 size;
    int expectedSize;
    int64_t layouts;
  };
  const Case cases[] = {
      {"a short text fits at the maximum", "Win!", {300, 155}, 40, 1},
      {"a paragraph fits only at 27", kParagraph, {300, 155}, 27, 14},
      {"a paragraph that never fits ends at the minimum", kParagraph, {300, 60}, 20, 21},
      {"rich-text tags count as characters of the text",
       "<b>Jackpot</b> <color=#ff0000>now</color>",
       {300, 155},
       40,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell::UIText* t = Make(c.text, c.size);
    EXPECT_EQ(LayoutsOfNextBuild(t), c.layouts);
    EXPECT_EQ(SizeUsed(t), c.expectedSize);
    if (c.expectedSize > 20) {
      EXPECT_TRUE(AllVisibleAt(t, c.expectedSize));
    }
    if (c.expectedSize < 40) {
      EXPECT_FALSE(AllVisibleAt(t, c.expectedSize + 1));
    }
    EXPECT_EQ(t->VisibleLines(), t->layouter().layout().lineCount());
    Object::DestroyImmediate(t->sceneObject());
  }
}

TEST_F(UITextTest, WithoutBestFitOneLayoutAtTheFontSize) {
  shell::UIText* t = Make(kParagraph, {300, 60}, false);
  t->SetFontSize(18);
  EXPECT_EQ(LayoutsOfNextBuild(t), 1);
  EXPECT_EQ(SizeUsed(t), 18);
  // Cut off below the rectangle, as a Text would be.
  EXPECT_LT(t->layouter().layout().visibleCharacterCount, static_cast<int>(std::string(kParagraph).size()));
  EXPECT_EQ(t->VisibleLines(), 2);
}

TEST_F(UITextTest, ARebuildWithTheSameTextAndRectangleDoesNotStepAgain) {
  shell::UIText* t = Make(kParagraph, {300, 155});
  EXPECT_EQ(LayoutsOfNextBuild(t), 14);
  // The atlas grew while the sizes were tried; that is no change of its own.
  EXPECT_EQ(LayoutsOfNextBuild(t), 0);
  t->SetColor({1, 0, 0, 1});
  EXPECT_EQ(LayoutsOfNextBuild(t), 1);
  EXPECT_EQ(SizeUsed(t), 27);
  EXPECT_EQ(t->mesh().vertices[0].color, (Rgba8{255, 0, 0, 255}));
  t->uiRect()->SetSizeDelta({300, 60});
  EXPECT_EQ(LayoutsOfNextBuild(t), 21);
  EXPECT_EQ(SizeUsed(t), 20);
}

TEST_F(UITextTest, VisibleLinesFollowEachMeshBuildButNotAnEmptyOne) {
  shell::UIText* t = Make("one", {300, 155});
  EXPECT_EQ(t->VisibleLines(), 0);  // before the first build
  Step();
  EXPECT_EQ(t->VisibleLines(), 1);
  t->SetText(kParagraph);
  Step();
  EXPECT_EQ(t->VisibleLines(), 5);
  EXPECT_EQ(Quads(t), 72);  // none for the spaces
  t->SetText("");
  Step();
  EXPECT_EQ(Quads(t), 0);
  EXPECT_EQ(t->VisibleLines(), 5);  // an empty mesh leaves the count
  t->SetText("two\nlines");
  Step();
  EXPECT_EQ(t->VisibleLines(), 2);
}

TEST_F(UITextTest, AMinimumAboveTheMaximumLaysNothingOut) {
  LogCapture log;
  shell::UIText* t = Make("Win!", {300, 155});
  Step();
  ASSERT_EQ(Quads(t), 4);
  t->SetBestFitMinSize(30);
  t->SetBestFitMaxSize(24);
  EXPECT_EQ(LayoutsOfNextBuild(t), 0);
  EXPECT_EQ(Quads(t), 0);  // not the old layout again
  EXPECT_TRUE(log.Contains("UIText 'Label': the best-fit minimum 30 is above the maximum 24; the text is not laid out"))
      << testing::PrintToString(log.texts());
  EXPECT_EQ(t->VisibleLines(), 1);
}

TEST_F(UITextTest, TheMeshMovesAsAWholeSoItsFirstVertexIsOnThePixelGrid) {
  // A plain Text with the same settings gives the same layout unmoved.
  canvas->pixelPerfect = true;
  auto place = [&](Graphic* c) {
    c->uiRect()->SetAnchoredPosition({10.3f, -4.6f});
    c->uiRect()->SetSizeDelta({301, 155});
  };
  shell::UIText* fitted = Make(kParagraph, {301, 155}, false);
  fitted->SetFontSize(27);
  auto* plainObject = SceneObject::Create("Plain", true);
  plainObject->transform()->SetParent(canvas->transform(), false);
  auto* plain = plainObject->AddComponent<Text>();
  plain->SetText(kParagraph);
  plain->SetFontSize(27);
  place(fitted);
  place(plain);
  Step();
  ASSERT_EQ(fitted->mesh().vertices.size(), plain->mesh().vertices.size());
  ASSERT_FALSE(fitted->mesh().vertices.empty());
  const Vector3 first = fitted->uiRect()->TransformPoint(fitted->mesh().vertices[0].position);
  EXPECT_FLOAT_EQ(first.x, std::round(first.x));
  EXPECT_FLOAT_EQ(first.y, std::round(first.y));
  const Vector3 shift = fitted->mesh().vertices[0].position - plain->mesh().vertices[0].position;
  EXPECT_GT(std::fabs(shift.x) + std::fabs(shift.y), 0.01f);  // the plain text's first vertex is off the grid
  for (size_t i = 0; i < plain->mesh().vertices.size(); ++i) {
    const Vector3 d = fitted->mesh().vertices[i].position - plain->mesh().vertices[i].position;
    EXPECT_NEAR(d.x, shift.x, 1e-4f) << i;
    EXPECT_NEAR(d.y, shift.y, 1e-4f) << i;
    EXPECT_EQ(fitted->mesh().vertices[i].uv0, plain->mesh().vertices[i].uv0) << i;
  }
}
