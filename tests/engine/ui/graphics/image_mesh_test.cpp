// What Image and RawImage put in their meshes: positions in the rectangle
// (relative to the pivot), texture coordinates from the sprite, the colour
// in 8-bit channels, for each image kind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../near.h"
#include "engine/assets/asset_types.h"
#include "engine/scene_object.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/graphics/raw_image.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

// The area the triangles cover (they do not overlap).
float CoveredArea(const Mesh& mesh) {
  float area = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vector3 a = mesh.vertices[mesh.indices[i]].position, b = mesh.vertices[mesh.indices[i + 1]].position,
                  c = mesh.vertices[mesh.indices[i + 2]].position;
    area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  return area;
}

class ImageMeshTest : public testsupport::PlayerTest {
 protected:
  ImageMeshTest() {
    // An 8x4 texture; the sprite is its right half, borders 1 all round.
    texture = std::make_shared<Texture>(8, 4);
    sprite = Sprite::Create(texture, Rect{4, 0, 4, 4}, {0.5f, 0.5f}, 100, {1, 1, 1, 1});
    image = SceneObject::Create("image", true)->AddComponent<Image>();
    image->uiRect()->SetSizeDelta({200, 100});
    image->SetSprite(sprite);
    image->SetColor({1, 0.5f, 0, 1});
  }
  const Mesh& Built() {
    Step();
    return image->mesh();
  }

  std::shared_ptr<Texture> texture;
  std::shared_ptr<Sprite> sprite;
  Image* image = nullptr;
};

}  // namespace

TEST_F(ImageMeshTest, SimpleStretchesTheSpriteOverTheRectangle) {
  const Mesh& mesh = Built();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
  EXPECT_EQ(mesh.vertices[0].position, (Vector3{-100, -50, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vector3{100, 50, 0}));
  EXPECT_EQ(mesh.vertices[0].uv0, (Vector2{0.5f, 0}));  // the sprite's half of the texture
  EXPECT_EQ(mesh.vertices[2].uv0, (Vector2{1, 1}));
  EXPECT_EQ(mesh.vertices[1].color, (Rgba8{255, 128, 0, 255}));
}

TEST_F(ImageMeshTest, PreserveAspectFitsTheSpriteAroundThePivot) {
  image->SetPreserveAspect(true);
  image->uiRect()->SetPivot({0, 0.5f});
  const Mesh& mesh = Built();
  // A square sprite in a 200x100 rectangle: 100 wide, kept at the pivot's side.
  EXPECT_EQ(mesh.vertices[0].position, (Vector3{0, -50, 0}));
  EXPECT_EQ(mesh.vertices[2].position, (Vector3{100, 50, 0}));
}

TEST_F(ImageMeshTest, SlicedKeepsTheBordersAndStretchesTheMiddle) {
  image->SetType(Image::Type::Sliced);
  image->uiRect()->SetSizeDelta({200, 100});
  const Mesh& mesh = Built();
  ASSERT_EQ(mesh.vertices.size(), 36u);  // nine quads
  float xs[4] = {mesh.vertices[0].position.x, 0, 0, 0};
  // The columns start at -100, -99, 99 (borders of 1 pixel at 100 pixels per unit).
  xs[1] = mesh.vertices[12].position.x;
  xs[2] = mesh.vertices[24].position.x;
  xs[3] = mesh.vertices[26].position.x;
  EXPECT_EQ(xs[0], -100);
  EXPECT_EQ(xs[1], -99);
  EXPECT_EQ(xs[2], 99);
  EXPECT_EQ(xs[3], 100);
  EXPECT_EQ(mesh.vertices[12].uv0.x, 5.f / 8);  // one texel in from the sprite's left edge
  EXPECT_FLOAT_EQ(CoveredArea(mesh), 200 * 100);

  image->SetFillCenter(false);
  EXPECT_EQ(Built().vertices.size(), 32u);
  EXPECT_FLOAT_EQ(CoveredArea(image->mesh()), 200 * 100 - 198 * 98);
}

TEST_F(ImageMeshTest, SlicedBordersWiderThanTheRectangleShrinkInProportion) {
  sprite->border = {30, 0, 10, 0};
  image->SetType(Image::Type::Sliced);
  image->uiRect()->SetSizeDelta({20, 10});
  const Mesh& mesh = Built();
  ASSERT_EQ(mesh.vertices.size(), 8u);  // no middle column is left
  EXPECT_FLOAT_EQ(mesh.vertices[0].position.x, -10);
  EXPECT_FLOAT_EQ(mesh.vertices[4].position.x, 5);  // 30:10 of 20
  EXPECT_FLOAT_EQ(CoveredArea(mesh), 20 * 10);
}

TEST_F(ImageMeshTest, FilledShowsItsAmount) {
  image->SetType(Image::Type::Filled);
  struct Case {
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;  // of 200 x 100
  };
  using M = Image::FillMethod;
  const Case cases[] = {
      {M::Horizontal, 0, true, 0.25f, 5000},  {M::Horizontal, 1, true, 0.5f, 10000},
      {M::Vertical, 1, true, 0.3f, 6000},     {M::Radial90, 0, true, 0.5f, 10000},
      {M::Radial90, 2, false, 0.5f, 10000},   {M::Radial180, 0, true, 0.25f, 5000},
      {M::Radial180, 3, false, 0.5f, 10000},  {M::Radial360, 0, true, 0.125f, 2500},
      {M::Radial360, 1, false, 0.75f, 15000}, {M::Radial360, 2, true, 0.3f, -1},
      {M::Radial360, 0, true, 0, 0},          {M::Radial90, 1, true, 1, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount "
                                    << c.amount);
    image->SetFillMethod(c.method);
    image->SetFillOrigin(c.origin);
    image->SetFillClockwise(c.clockwise);
    image->SetFillAmount(c.amount);
    const Mesh& mesh = Built();
    if (c.area >= 0) {
      EXPECT_NEAR(CoveredArea(mesh), c.area, 0.5f);
    }
    for (const auto& v : mesh.vertices) {  // inside the rectangle, uv inside the sprite
      EXPECT_GE(v.position.x, -100.001f);
      EXPECT_LE(v.position.x, 100.001f);
      EXPECT_GE(v.uv0.x, 0.5f - 1e-6f);
    }
  }
}

TEST_F(ImageMeshTest, FilledHorizontalFromTheRightCutsTextureAndRectangleAlike) {
  image->SetType(Image::Type::Filled);
  image->SetFillMethod(Image::FillMethod::Horizontal);
  image->SetFillOrigin(1);
  image->SetFillAmount(0.25f);
  const Mesh& mesh = Built();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.vertices[0].position.x, 50);
  EXPECT_EQ(mesh.vertices[0].uv0.x, 0.875f);
}

TEST_F(ImageMeshTest, Radial90HalfwayEndsOnTheDiagonal) {
  image->SetType(Image::Type::Filled);
  image->SetFillMethod(Image::FillMethod::Radial90);
  image->SetFillOrigin(0);  // bottom-left, clockwise from the left edge
  image->SetFillAmount(0.5f);
  const Mesh& mesh = Built();
  // Centre, the top-left corner, the top-right corner where the diagonal ends.
  ASSERT_EQ(mesh.vertices.size(), 3u);
  uitest::ExpectNear(mesh.vertices[0].position, Vector3{-100, -50, 0});
  uitest::ExpectNear(mesh.vertices[1].position, Vector3{-100, 50, 0});
  uitest::ExpectNear(mesh.vertices[2].position, Vector3{100, 50, 0});
}

TEST_F(ImageMeshTest, FillSettingsAreKeptInRange) {
  image->SetFillAmount(2);
  EXPECT_EQ(image->fillAmount(), 1);
  image->SetFillAmount(std::nanf(""));
  EXPECT_EQ(image->fillAmount(), 0);
  image->SetFillMethod(Image::FillMethod::Radial360);
  image->SetFillOrigin(-1);
  EXPECT_EQ(image->fillOrigin(), 3);
  image->SetFillMethod(Image::FillMethod::Horizontal);  // two origins
  EXPECT_EQ(image->fillOrigin(), 1);
}

TEST_F(ImageMeshTest, WithoutASpriteTheRectangleShowsInTheColour) {
  image->SetSprite(nullptr);
  image->SetType(Image::Type::Sliced);
  const Mesh& mesh = Built();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.vertices[2].uv0, (Vector2{1, 1}));
  EXPECT_EQ(image->mainTexture(), nullptr);
}

TEST_F(ImageMeshTest, SetNativeSizeTakesTheSpritesSize) {
  sprite->pixelsPerUnit = 50;  // each texel two canvas units
  image->SetNativeSize();
  EXPECT_EQ(image->uiRect()->sizeDelta(), (Vector2{8, 8}));
}

TEST_F(ImageMeshTest, RawImageShowsItsUvRectOfAnyTexture) {
  auto* raw = SceneObject::Create("raw", true)->AddComponent<RawImage>();
  raw->uiRect()->SetSizeDelta({10, 10});
  raw->SetTexture(texture);
  raw->SetUvRect({0.25f, 0, 0.5f, 1});
  Step();
  const Mesh& mesh = raw->mesh();
  ASSERT_EQ(mesh.vertices.size(), 4u);
  EXPECT_EQ(mesh.vertices[0].uv0, (Vector2{0.25f, 0}));
  EXPECT_EQ(mesh.vertices[2].uv0, (Vector2{0.75f, 1}));
  EXPECT_EQ(raw->mainTexture(), texture.get());
  raw->SetNativeSize();
  EXPECT_EQ(raw->uiRect()->sizeDelta(), (Vector2{4, 4}));
}

TEST_F(ImageMeshTest, TiledRepeatsTheMiddleAtTheSpritesSizeAndCutsTheLastTiles) {
  image->SetType(Image::Type::Tiled);
  sprite->border = {};
  image->uiRect()->SetSizeDelta({10, 6});  // tiles of 4 x 4: 3 x 2, the last ones cut
  const Mesh& mesh = Built();
  ASSERT_EQ(mesh.vertices.size(), 6u * 4);
  EXPECT_FLOAT_EQ(CoveredArea(mesh), 60);
  const MeshVertex& lastTopRight = mesh.vertices[mesh.vertices.size() - 2];
  EXPECT_EQ(lastTopRight.position, (Vector3{5, 3, 0}));
  EXPECT_FLOAT_EQ(lastTopRight.uv0.x, 0.5f + 0.5f * 2 / 4);  // half of the sprite's width of the texture
  EXPECT_FLOAT_EQ(lastTopRight.uv0.y, 2.f / 4);

  sprite->border = {1, 1, 1, 1};  // middle tiles of 2 x 2
  image->MarkAllDirty();
  const Mesh& bordered = Built();
  EXPECT_FLOAT_EQ(CoveredArea(bordered), 60);
  EXPECT_EQ(bordered.vertices.size(), (4u + 2 * 4 + 2 * 2 + 4 * 2) * 4);  // corners, edges, middle

  image->uiRect()->SetSizeDelta({1e6f, 1e6f});  // far too many tiles: they grow
  EXPECT_LE(Built().vertices.size(), static_cast<size_t>(4 + 5 * 16384) * 4);
}
