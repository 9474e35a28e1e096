// Graphics in object templates: colours, sprites, materials, raw image
// textures and masks load by their field names and survive a copy; a
// graphic without a material copies as one without.
#include <gtest/gtest.h>

#include "engine/assets/asset_types.h"
#include "engine/assets/builtin_resources.h"
#include "engine/assets/package.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui/ui_components.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// Writes a small resource package to a temporary folder, loads a window template from it and
// checks the fields that came through. The constructor makes the package current before a test
// loads anything by resource name, and the destructor clears it again. One checking function
// serves both the loaded window and a copy of it, so a field lost in copying fails the same check.
// A second test asks for an asset of the wrong kind and compares the whole error text.
class GraphicsTemplateTest : public testsupport::PlayerTest {
 protected:
  GraphicsTemplateTest() {
    RegisterUiComponents();
    dir.Write("Resources/Images/frame.png", Texture(8, 8).EncodeToPNG());
    dir.Write("Resources/Images/frame.png.sprite", R"({"border": [2, 2, 2, 2]})");
    dir.Write("Resources/Material/uigrey.mat", R"({"shader": "UI/Grey", "color": [0.5, 0.5, 0.5, 1]})");
    dir.Write("Resources/Window.prefab", R"({"name": "Window", "ui": true,
      "components": [{"type": "Image", "fields": {"color": "#FF000080", "sprite": {"resource": "Images/frame"},
                       "type": "Sliced", "fillCenter": false, "material": {"resource": "Material/uigrey"}}},
                     {"type": "Mask", "fields": {"showMaskGraphic": false}}],
      "children": [
        {"name": "Photo", "components": [
          {"type": "RawImage", "fields": {"texture": {"resource": "Images/frame"}, "uvRect": [0, 0.5, 1, 0.5]}}]},
        {"name": "List", "components": [{"type": "RectMask"}, {"type": "Image", "fields": {
          "type": "Filled", "fillMethod": "Radial90", "fillOrigin": 6, "fillClockwise": false}}]}]})");
    std::string error;
    auto package = Package::Open(dir.str(), &error);
    // Not an ASSERT, since those return from the function and can't be used in a constructor.
    EXPECT_TRUE(package) << error;
    Package::SetCurrent(package);
  }
  // The current package is shared state, so it is cleared here, before the member dir is
  // destroyed.
  ~GraphicsTemplateTest() override { Package::SetCurrent(nullptr); }
  testsupport::TempDir dir;
};

// A failed ASSERT in here only leaves this function; the calling test goes on to its next step.
void ExpectWindow(const SceneObject& window) {
  auto* frame = window.GetComponent<Image>();
  ASSERT_TRUE(frame);
  // The last two digits of #FF000080 are the alpha: hex 80 is 128 of 255.
  EXPECT_EQ(frame->color(), (Color{1, 0, 0, 128 / 255.f}));
  ASSERT_TRUE(frame->sprite());
  EXPECT_EQ(frame->sprite()->border, (Vector4{2, 2, 2, 2}));
  EXPECT_EQ(frame->type(), Image::Type::Sliced);
  EXPECT_FALSE(frame->fillCenter());
  ASSERT_TRUE(frame->customMaterial());
  EXPECT_EQ(frame->material()->shaderName, "UI/Grey");
  EXPECT_FALSE(window.GetComponent<Mask>()->showMaskGraphic());

  auto* photo = window.transform()->Find("Photo")->sceneObject()->GetComponent<RawImage>();
  ASSERT_TRUE(photo && photo->texture());
  EXPECT_EQ(photo->texture()->width(), 8);
  EXPECT_EQ(photo->uvRect(), (Rect{0, 0.5f, 1, 0.5f}));

  const SceneObject* list = window.transform()->Find("List")->sceneObject();
  EXPECT_TRUE(list->GetComponent<RectMask>());
  auto* dial = list->GetComponent<Image>();
  EXPECT_EQ(dial->fillMethod(), Image::FillMethod::Radial90);
  // 6 mod 4 is 2. The wrap depends on the fill method: with Horizontal's two origins it would come
  // to 0.
  EXPECT_EQ(dial->fillOrigin(), 2);  // 6 of four origins
  EXPECT_FALSE(dial->fillClockwise());
  // The List image names no material, so this must be null in the copy too, not the shared default
  // that material() falls back to.
  EXPECT_EQ(dial->customMaterial(), nullptr);
}

}  // namespace

TEST_F(GraphicsTemplateTest, FieldsLoadByNameAndCopy) {
  auto window = BuiltinResources::Load<SceneObject>("Window");
  ASSERT_TRUE(window);
  ExpectWindow(*window);
  SceneObject* copy = Instantiate(window.get());
  ASSERT_TRUE(copy);
  ExpectWindow(*copy);
}

TEST_F(GraphicsTemplateTest, AWrongAssetKindNamesTheField) {
  // The resource name exists, but as a material, and the field wants a texture, so the lookup by
  // kind finds nothing.
  dir.Write("Resources/Bad.prefab", R"({"name": "Bad", "ui": true,
      "components": [{"type": "RawImage", "fields": {"texture": {"resource": "Material/uigrey"}}}]})");
  std::string error;
  EXPECT_FALSE(BuiltinResources::Load("Bad", "SceneObject", &error));
  EXPECT_EQ(error,
            "Resources 'Bad' (Resources/Bad.prefab): SceneObject 'Bad': Template 'Bad': object 'Bad', component "
            "'RawImage', field 'texture': resource 'Material/uigrey' (TextureBase) not found");
}
