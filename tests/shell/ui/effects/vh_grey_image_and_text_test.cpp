// VHGreyImageAndText gives a subtree's images, texts and raw images the
// built-in grey material, and takes their materials away again.
#include "shell/ui/effects/vh_grey_image_and_text.h"

#include "effects_fixture.h"
#include "engine/assets/asset_types.h"
#include "engine/log.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/text/rich_text_label.h"
#include "engine/ui/text/text.h"

using namespace engine;

namespace {

class VHGreyImageAndTextTest : public effectstest::EffectsTest {
 protected:
  VHGreyImageAndTextTest() {
    panel = Add<Image>(canvas, "Panel", {0, 0}, {100, 60});
    icon = Add<Image>(panel, "Icon", {-30, 0}, {20, 20});
    icon->SetMaterial(custom);
    label = Add<Text>(panel, "Label", {0, 0}, {40, 20});
    photo = Add<RawImage>(panel, "Photo", {30, 0}, {20, 20});
    rich = Add<RichTextLabel>(panel, "Rich", {0, -20}, {40, 10});
    hidden = Add<Image>(panel, "Hidden", {0, 20}, {10, 10});
    hiddenChild = Add<Image>(hidden, "HiddenChild", {0, 0}, {5, 5});
    // Switched off after its child is made, so HiddenChild is active by its own flag yet inactive
    // in the hierarchy; setGrey has to leave both alone while Hidden is off.
    hidden->sceneObject()->SetActive(false);
    // A graphic below another graphic's object, to show that the walk goes deeper than direct
    // children.
    Add<Image>(label, "Deep", {0, 0}, {4, 4});
    SceneObject::Create("Spacer", true)->transform()->SetParent(panel->transform(), false);  // nothing drawn
    grey = panel->sceneObject()->AddComponent<shell::VHGreyImageAndText>();
  }
  Graphic* Deep() { return label->transform()->Find("Deep")->sceneObject()->GetComponent<Image>(); }

  std::shared_ptr<Material> custom = std::make_shared<Material>("UI/Custom", "custom");
  Image *panel, *icon, *hidden, *hiddenChild;
  Text* label;
  RawImage* photo;
  RichTextLabel* rich;
  shell::VHGreyImageAndText* grey;
};

}  // namespace

TEST_F(VHGreyImageAndTextTest, GreyGoesToEveryActiveImageTextAndRawImageAndComesOffAgain) {
  // The material is added per test and not in the constructor, because one test needs the package
  // without it.
  effectstest::AddGreyMaterial(package);
  grey->setGrey(true);
  ASSERT_TRUE(grey->grey());
  EXPECT_EQ(grey->grey()->shaderName, "UI/Grey");
  for (Graphic* g : std::initializer_list<Graphic*>{panel, icon, label, photo, Deep()}) {
    EXPECT_EQ(g->customMaterial(), grey->grey()) << g->sceneObject()->name;
    EXPECT_EQ(g->materialForRendering()->shaderName, "UI/Grey") << g->sceneObject()->name;
  }
  // Not a plain text; inactive at the call.
  for (Graphic* g : std::initializer_list<Graphic*>{rich, hidden, hiddenChild})
    EXPECT_EQ(g->customMaterial(), nullptr) << g->sceneObject()->name;
  // The panel, its five active children (the spacer too) and the text's child.
  EXPECT_EQ(grey->allChild().size(), 7u);

  // Hidden and its child come back before the grey is taken off. The subtree is walked again on
  // that call: the list grows from 7 to 9 objects, and HiddenChild loses a material the component
  // never gave it.
  hiddenChild->SetMaterial(custom);
  hidden->sceneObject()->SetActive(true);
  grey->setGrey(false);
  for (Graphic* g : std::initializer_list<Graphic*>{panel, icon, label, photo, Deep(), hidden, hiddenChild})
    EXPECT_EQ(g->customMaterial(), nullptr) << g->sceneObject()->name;  // the icon's own material goes too
  EXPECT_EQ(grey->allChild().size(), 9u);
}

TEST_F(VHGreyImageAndTextTest, WithoutTheGreyMaterialNothingChanges) {
  // The comparison with the captured log is exact, so the missing material must be reported once
  // and not once per graphic.
  LogCapture log;
  grey->setGrey(true);
  EXPECT_EQ(grey->grey(), nullptr);
  EXPECT_EQ(icon->customMaterial(), custom);
  EXPECT_EQ(panel->customMaterial(), nullptr);
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{
                "VHGreyImageAndText 'Panel': no built-in material \"Material/uigrey\"; nothing is greyed"}));
  // The icon still holds its custom material after the failed greying; removing assigns null and
  // so takes it away.
  grey->setGrey(false);  // needs no material
  EXPECT_EQ(icon->customMaterial(), nullptr);
}

TEST_F(VHGreyImageAndTextTest, AnInactivePanelIsLeftAsItIs) {
  effectstest::AddGreyMaterial(package);
  // Only the panel is switched off; the label's own flag stays on. An inactive root ends the walk
  // before it starts, so the list lacks even the panel itself.
  panel->sceneObject()->SetActive(false);
  grey->setGrey(true);
  EXPECT_TRUE(grey->allChild().empty());
  EXPECT_EQ(label->customMaterial(), nullptr);
}
