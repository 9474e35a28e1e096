// VHSkewedImage draws its rectangle as a quadrilateral skewed by SkewVector,
// the whole texture mapped onto it.
#include "shell/ui/effects/vh_skewed_image.h"

#include "effects_fixture.h"
#include "engine/assets/asset_types.h"

using namespace engine;

namespace {

using VHSkewedImageTest = effectstest::EffectsTest;

}  // namespace

TEST_F(VHSkewedImageTest, TheRectanglesEdgesMoveBySkewVector) {
  struct Case {
    const char* what;
    Vector2 skew;
    // Opposite edges move in opposite directions, each by the full component. With a skew of 10 in
    // x, the top-left corner goes from -20 to -10 and the bottom-left from -20 to -30, so the two
    // edges part by 20.
    Vector3 corners[4];  // bottom-left, top-left, top-right, bottom-right
  };
  // A 40 x 20 rectangle centred on its pivot.
  const Case cases[] = {
      {"none", {0, 0}, {{-20, -10, 0}, {-20, 10, 0}, {20, 10, 0}, {20, -10, 0}}},
      {"x: the top edge right, the bottom edge left",
       {10, 0},
       {{-30, -10, 0}, {-10, 10, 0}, {30, 10, 0}, {10, -10, 0}}},
      {"y: the right edge up, the left edge down", {0, 5}, {{-20, -15, 0}, {-20, 5, 0}, {20, 15, 0}, {20, -5, 0}}},
  };
  auto* image = Add<shell::VHSkewedImage>(canvas, "Banner", {0, 0}, {40, 20});
  image->SetColor({1, 0.5f, 0, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One image serves all cases, so from the second case on the setter has to bring about a
    // rebuild in the next Step.
    image->SetSkewVector(c.skew);
    Step();
    const Mesh& mesh = image->mesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    const Vector2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(mesh.vertices[i].position, c.corners[i]) << i;
      EXPECT_EQ(mesh.vertices[i].uv0, uvs[i]) << i;
      EXPECT_EQ(mesh.vertices[i].color, (Rgba8{255, 128, 0, 255})) << i;
    }
    // Two triangles that share the diagonal from bottom-left to top-right.
    EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  }
}

TEST_F(VHSkewedImageTest, TheWholeTextureShowsWhateverTheSpriteAndTypeAre) {
  auto texture = std::make_shared<Texture>(8, 8);
  auto* image = Add<shell::VHSkewedImage>(canvas, "Banner", {0, 0}, {40, 20});
  // The sprite alone would map to 0.5..1 in both directions, and a fill of 0.3 would cut the quad.
  // The corners still read 0 and 1, and the top-right one is at (20 + 2, 10), the full size.
  image->SetSprite(Sprite::Create(texture, Rect{4, 4, 4, 4}));  // a quarter of the texture
  image->SetType(Image::Type::Filled);
  image->SetFillAmount(0.3f);
  image->SetSkewVector({2, 0});
  Step();
  const Mesh& mesh = image->mesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.vertices[0].uv0, (Vector2{0, 0}));
  EXPECT_EQ(mesh.vertices[2].uv0, (Vector2{1, 1}));
  EXPECT_EQ(mesh.vertices[2].position, (Vector3{22, 10, 0}));
  EXPECT_EQ(image->mainTexture(), texture.get());
}
