// A graphic's colour, sprite and material are properties: a change marks
// what it touches dirty and the next canvas update rebuilds it; the same
// value changes nothing. Materials fall back to the default UI material.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// Counts the rebuilds of its mesh and material.
class CountedImage : public Image {
 public:
  int meshes = 0, materials = 0;

 protected:
  void BuildMesh(MeshBuilder& builder) override {
    ++meshes;
    Image::BuildMesh(builder);
  }
  void OnUpdateMaterial() override { ++materials; }
};

class GraphicPropertiesTest : public testsupport::PlatformTest {
 protected:
  GraphicPropertiesTest() {
    image = SceneObject::Create("image", true)->AddComponent<CountedImage>();
    Step();
    image->meshes = image->materials = 0;
  }
  CountedImage* image = nullptr;
};

}  // namespace

TEST_F(GraphicPropertiesTest, ChangesRebuildWhatTheyTouchOnceAndSameValuesNothing) {
  auto texture = std::make_shared<Texture>(2, 2);
  auto sprite = Sprite::Create(texture, Rect{0, 0, 2, 2});
  auto material = std::make_shared<Material>("UI/Grey");
  struct Case {
    const char* what;
    std::function<void()> change;
    int meshes, materials;
  };
  const Case cases[] = {
      {"colour",
       [&] {
         image->SetColor({1, 0, 0, 1});
       },
       1, 0},
      {"same colour",
       [&] {
         image->SetColor({1, 0, 0, 1});
       },
       0, 0},
      {"sprite", [&] { image->SetSprite(sprite); }, 1, 1},
      {"same sprite", [&] { image->SetSprite(sprite); }, 0, 0},
      {"material", [&] { image->SetMaterial(material); }, 0, 1},
      {"same material", [&] { image->SetMaterial(material); }, 0, 0},
      {"type", [&] { image->SetType(Image::Type::Filled); }, 1, 0},
      {"fill amount", [&] { image->SetFillAmount(0.5f); }, 1, 0},
      {"same fill amount", [&] { image->SetFillAmount(0.5f); }, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Step();
    EXPECT_EQ(image->meshes, c.meshes);
    EXPECT_EQ(image->materials, c.materials);
    image->meshes = image->materials = 0;
  }
  EXPECT_EQ(image->mesh().vertices[0].color, (Rgba8{255, 0, 0, 255}));
}

TEST_F(GraphicPropertiesTest, NoMaterialMeansTheSharedDefault) {
  EXPECT_EQ(image->customMaterial(), nullptr);
  ASSERT_TRUE(image->material());
  EXPECT_EQ(image->material(), Graphic::defaultGraphicMaterial());
  EXPECT_EQ(image->material()->shaderName, "UI/Standard");
  auto grey = std::make_shared<Material>("UI/Grey");
  image->SetMaterial(grey);
  EXPECT_EQ(image->material(), grey);
  EXPECT_EQ(image->materialForRendering(), grey);
  image->SetMaterial(nullptr);
  EXPECT_EQ(image->material(), Graphic::defaultGraphicMaterial());
}

TEST_F(GraphicPropertiesTest, PixelPerfectCanvasesSnapToWholeScreenPixels) {
  auto* canvas = SceneObject::Create("canvas", true)->AddComponent<Canvas>();
  image->transform()->SetParent(canvas->transform(), false);
  image->uiRect()->SetSizeDelta({10.4f, 10});
  image->uiRect()->SetAnchoredPosition({0.3f, 0});
  Step();
  // Not pixel perfect: the rectangle as laid out.
  EXPECT_FLOAT_EQ(image->GetPixelAdjustedRect().x, -5.2f);
  EXPECT_FLOAT_EQ(image->PixelAdjustPoint({1.25f, 0}).x, 1.25f);

  canvas->pixelPerfect = true;
  // The screen is 1920 wide: the rect's left edge at 960 + 0.3 - 5.2 = 955.1 goes to 955.
  const Rect r = image->GetPixelAdjustedRect();
  EXPECT_NEAR(r.x, 955 - 960.3f, 1e-3f);
  EXPECT_NEAR(r.xMax(), 966 - 960.3f, 1e-3f);
  EXPECT_NEAR(r.y, -5, 1e-3f);
  canvas->SetScaleFactor(2);  // two screen pixels per canvas unit: half units
  Step();
  EXPECT_NEAR(image->PixelAdjustPoint({1.3f, 0}).x, 1.2f, 1e-3f);
}
