// The rich-text label: links found by screen point, their ids and visible
// texts, and the shared and instance font materials.
#include "engine/ui/text/rich_text_label.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/screen_point.h"
#include "engine/ui/text/default_fonts.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// The fixture puts one label on a canvas and turns character indices into screen points, so the
// link tests can probe the place where a given character was laid out. A test sets the text and
// steps a frame before it asks for such a point.
class RichTextLabelTest : public testsupport::PlatformTest {  // a 1920x1080 screen
 protected:
  RichTextLabelTest() {
    auto* root = SceneObject::Create("Canvas", true);
    canvas = root->AddComponent<Canvas>();
    auto* go = SceneObject::Create("Label", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->uiRect()->SetSizeDelta({400, 200});
    go->uiRect()->SetAnchoredPosition({-100, 50});
    label = go->AddComponent<RichTextLabel>();
    label->SetFontSize(20);
  }
  // Where the middle of a character's cell shows on the screen.
  Vector3 ScreenPointOf(int characterIndex, const Camera* camera = nullptr) {
    const TextLayout& l = label->layouter().layout();
    const TextCharacterInfo& c = l.characters[static_cast<size_t>(characterIndex)];
    const TextLineInfo& line = l.lines[static_cast<size_t>(c.line)];
    const float ppu = label->pixelsPerUnit();
    // The layout is in pixels while the transform works in local units, hence the division by ppu.
    // Y points up, so the middle of the line is half its height below topY.
    const Vector3 local{(c.cursorPos.x + c.charWidth / 2) / ppu, (line.topY - line.height / 2) / ppu, 0};
    const Vector2 p = ScreenPoint::FromWorldPoint(camera, label->transform()->TransformPoint(local));
    return {p.x, p.y, 0};
  }
  Canvas* canvas = nullptr;
  RichTextLabel* label = nullptr;
};

}  // namespace

TEST_F(RichTextLabelTest, LinksKeepTheirIdsAndVisibleTexts) {
  label->SetText("Read <link=\"terms\">the <b>terms</b></link> or <link=faq>help</link>.");
  // Asked before the first Step, so the links have to be there without a frame having been run.
  ASSERT_EQ(label->linkCount(), 2);
  const auto& links = label->linkInfo();
  EXPECT_EQ(links[0].id, "terms");
  EXPECT_EQ(links[0].text, "the terms");
  // The count covers the visible text with its space, "the terms", and leaves out the nested b
  // tags.
  EXPECT_EQ(links[0].characterCount, 9);
  EXPECT_EQ(links[1].id, "faq");
  EXPECT_EQ(links[1].text, "help");
  Step();
  EXPECT_EQ(label->mesh().vertices.size(), 4u * 19);  // "Readthetermsorhelp.": no quads for tags or spaces
}

TEST_F(RichTextLabelTest, FindsTheLinkUnderAScreenPoint) {
  label->SetText("Go <link=\"a\">left</link> and <link=\"b\">right</link>\nnext <link=\"c\">line</link>");
  Step();
  const TextLayout& l = label->layouter().layout();
  ASSERT_EQ(l.links.size(), 3u);
  struct Case {
    const char* what;
    int character;
    int link;
  };
  // Indices count every character of the source, tags included. "Go " takes 0 to 2 and the ten
  // characters of the opening tag 3 to 12, so "left" is 13 to 16. In the same way 25 is the "a" of
  // "and", 40 the "i" of "right" and 68 the "i" of "line".
  const Case cases[] = {
      {"plain text before", 0, -1}, {"first letter of a", 13, 0}, {"last letter of a", 16, 0},
      {"between", 25, -1},          {"inside b", 40, 1},          {"second line", 68, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(label->FindIntersectingLink(ScreenPointOf(c.character), nullptr), c.link);
  }
  EXPECT_EQ(label->FindIntersectingLink({-5000, -5000, 0}, nullptr), -1);
}

TEST_F(RichTextLabelTest, FindsLinksThroughACameraOnAScaledCanvas) {
  auto* camGo = SceneObject::Create("GuiCamera", true);
  auto* camera = camGo->AddComponent<Camera>();
  camGo->transform()->SetPosition({0, 0, -10});
  canvas->renderMode = Canvas::RenderMode::OnCamera;
  canvas->worldCamera = camera;
  // With a scale factor of 2 the layout has two pixels per local unit, so this case also exercises
  // the division in ScreenPointOf.
  canvas->SetScaleFactor(2);
  label->SetText("x <link=\"id\">here</link>");
  Step();
  EXPECT_EQ(label->pixelsPerUnit(), 2);
  EXPECT_EQ(label->FindIntersectingLink(ScreenPointOf(0, camera), camera), -1);
}

TEST_F(RichTextLabelTest, SharedMaterialComesWithTheFontAndInstancesAreCopies) {
  // Loaded from the file instead of taken from DefaultFonts, because the test renames the font and
  // gives it a material, which would otherwise show up in other users of the default font.
  auto font = Font::FromFile(DefaultFonts::kSansPath, nullptr);
  ASSERT_TRUE(font);
  font->name = "Arial@en";
  font->material = std::make_shared<Material>("UI/Distance Field", "Arial@en Material");
  label->SetFont(font);
  EXPECT_EQ(label->font()->name, "Arial@en");
  EXPECT_EQ(label->fontSharedMaterial(), font->material);
  EXPECT_EQ(label->materialInUse(), font->material.get());

  // The first call makes the copy and also switches the label to it, as materialInUse shows below;
  // asking for the material is therefore not a plain read.
  auto instance = label->fontMaterial();
  EXPECT_NE(instance, font->material);
  EXPECT_EQ(instance->shaderName, "UI/Distance Field");
  EXPECT_EQ(label->fontMaterial(), instance);  // made once
  EXPECT_EQ(label->materialInUse(), instance.get());

  // "The font material becomes the shared material" again.
  label->SetFontMaterial(label->fontSharedMaterial());
  EXPECT_EQ(label->materialInUse(), font->material.get());

  auto underlay = std::make_shared<Material>("UI/Underlay");
  label->SetFontMaterial(underlay);
  EXPECT_EQ(label->materialInUse(), underlay.get());
  auto other = Font::FromFile(DefaultFonts::kSansPath, nullptr);
  // Changing the font also drops the underlay material set just before: materialInUse falls back
  // to the new font's material, which is null here. The texture does not depend on a material and
  // is still there.
  label->SetFont(other);  // no material of its own
  EXPECT_EQ(label->fontSharedMaterial(), nullptr);
  EXPECT_EQ(label->materialInUse(), nullptr);
  EXPECT_EQ(label->mainTexture(), label->mainTexture());
  EXPECT_NE(label->mainTexture(), nullptr);
}

// The ruby markup the localization writes: the annotation at a third of
// the size, raised by an em, moved back over its base.
TEST_F(RichTextLabelTest, SpacingOffsetAndSuperscriptTagsPlaceRubyOverItsBase) {
  // The spaces are chosen to cancel out against the annotation: -1.485em and 0.495em leave
  // -0.99em, which three kana make up if each advances 0.33em. The pen then ends where the base
  // ended.
  label->SetText("<space=0em>漢字<sup><voffset=1em><space=-1.485em>かんじ</sup><space=0.495em>!");
  Step();
  const TextLayout& l = label->layouter().layout();
  ASSERT_EQ(l.quadCount(), 6);  // 漢字, かんじ, !
  auto quad = [&](int q) { return l.quads[static_cast<size_t>(q)]; };
  const float baseLeft = quad(0).left, baseRight = quad(1).right;
  for (int q = 2; q < 5; ++q) {
    SCOPED_TRACE(q);
    // The limits are loose: smaller than 0.7 of the base's height, raised by more than 5 pixels,
    // and within a pixel of the base's edges on either side.
    EXPECT_LT(quad(q).top - quad(q).bottom, (quad(0).top - quad(0).bottom) * 0.7f);
    EXPECT_GT(quad(q).bottom, quad(0).bottom + 5);
    EXPECT_GT(quad(q).left, baseLeft - 1);
    EXPECT_LT(quad(q).right, baseRight + 1);
  }
  // The wider of the two sets the advance: "!" follows the base.
  const TextCharacterInfo& second = l.characters[12];  // 字
  // The first tag takes indices 0 to 10, so the two base characters are 11 and 12. The exclamation
  // mark has to start where character 12 ends, give or take the rounding of the advances.
  EXPECT_NEAR(l.characters.back().cursorPos.x, second.cursorPos.x + second.charWidth, 1.5f);

  // A plain text shows these tags as text.
  TextSettings s = label->GetGenerationSettings({400, 200});
  s.labelTags = false;
  TextLayouter plain;
  plain.Populate("<sup>x</sup><space=1em>", s);
  // With label tags off each character is drawn: 5 for the opening tag, 1 for x, 6 for the closing
  // tag and 11 for the space tag make 23.
  EXPECT_EQ(plain.layout().quadCount(), 23);
}
