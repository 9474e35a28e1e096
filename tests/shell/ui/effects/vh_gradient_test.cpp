// VHGradient colours the mesh of the graphic beside it from bottomColor at
// its lowest vertex to topColor at its highest, replacing the vertex colours.
#include "shell/ui/effects/vh_gradient.h"

#include <algorithm>
#include <cmath>

#include "effects_fixture.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/text.h"

using namespace engine;

namespace {

using VHGradientTest = effectstest::EffectsTest;

// A bare mesh: one vertex at each height, red, with a texture coordinate.
MeshBuilder Column(std::initializer_list<float> heights) {
  MeshBuilder mesh;
  for (float y : heights) mesh.AddVertex({3, y, 0}, Rgba8{255, 0, 0, 255}, {0.25f, y});
  return mesh;
}

}  // namespace

TEST_F(VHGradientTest, AnImageQuadWithTheDefaultsIsWhiteAtTheTopAndBlackAtTheBottom) {
  auto* image = Add<Image>(canvas, "Bar", {0, 0}, {40, 100});
  image->SetColor({0.2f, 0.4f, 0.6f, 0.5f});  // not blended in
  auto* gradient = image->sceneObject()->AddComponent<shell::VHGradient>();
  EXPECT_EQ(gradient->topColor, Color::white());
  EXPECT_EQ(gradient->bottomColor, (Color{0, 0, 0, 1}));
  Step();
  const auto& vertices = image->mesh().vertices;
  ASSERT_EQ(vertices.size(), 4u);
  for (const MeshVertex& v : vertices)
    EXPECT_EQ(v.color, v.position.y > 0 ? (Rgba8{255, 255, 255, 255}) : (Rgba8{0, 0, 0, 255})) << v.position.y;
}

TEST_F(VHGradientTest, EachVertexTakesTheIntegerPartOfTheColourAtItsHeight) {
  shell::VHGradient* gradient =
      Add<Image>(canvas, "Bar", {0, 0}, {4, 4})->sceneObject()->AddComponent<shell::VHGradient>();
  gradient->topColor = {1, 0.5f, 0, 1};                  // 255, 128, 0, 255 (0.5 x 255 rounds to even)
  gradient->bottomColor = {0, 0, 1, 0.5f};               // 0, 0, 255, 128
  // The extremes are -20 at index 4 and 100 at index 1, so the range has to be found over the
  // whole mesh before a vertex is coloured; the first and last vertices are neither end.
  MeshBuilder mesh = Column({0, 100, 25, 50, -20, 75});  // the lowest not first
  gradient->ModifyMesh(mesh);
  struct Case {
    int vertex;
    Rgba8 color;
  };
  // From y = -20 to 100: t = (y + 20) / 120.
  const Case cases[] = {
      {4, {0, 0, 255, 128}},     // t 0
      {0, {42, 21, 212, 149}},   // t 1/6: 42.5, 21.33, 212.5, 149.17
      {2, {95, 48, 159, 175}},   // t 0.375: 95.6, 48, 159.4, 175.6
      {3, {148, 74, 106, 202}},  // t 7/12
      {5, {201, 101, 53, 228}},  // t 19/24
      {1, {255, 128, 0, 255}},   // t 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertex);
    const MeshVertex v = mesh.GetVertex(c.vertex);
    const float t = (v.position.y + 20) / 120;
    // Repeats the blend in float: the ends are already 8-bit numbers, and the cast cuts the
    // fraction off instead of rounding. For vertex 2, t = 45 / 120 = 0.375 and red is 255 x 0.375
    // = 95.625, which gives 95; alpha is 128 + 127 x 0.375 = 175.625, which gives 175.
    const auto part = [t](int a, int b) {
      return static_cast<int>(static_cast<float>(a) + static_cast<float>(b - a) * t);
    };
    EXPECT_EQ(v.color, (Rgba8{static_cast<uint8_t>(part(0, 255)), static_cast<uint8_t>(part(0, 128)),
                              static_cast<uint8_t>(part(255, 0)), static_cast<uint8_t>(part(128, 255))}));
    EXPECT_EQ(v.color, c.color);
    EXPECT_EQ(v.uv0, (Vector2{0.25f, v.position.y}));  // the rest stays
    EXPECT_EQ(v.position.x, 3);
  }
}

// With one height for all vertices, top minus bottom is 0 and a height fraction would be 0 / 0;
// the expected answer is the top colour for each vertex.
TEST_F(VHGradientTest, AMeshWithoutHeightTakesTheTopColour) {
  shell::VHGradient* gradient =
      Add<Image>(canvas, "Bar", {0, 0}, {4, 4})->sceneObject()->AddComponent<shell::VHGradient>();
  gradient->topColor = {0, 1, 0, 1};
  MeshBuilder flat = Column({7, 7, 7});
  gradient->ModifyMesh(flat);
  for (int i = 0; i < flat.vertexCount(); ++i) EXPECT_EQ(flat.GetVertex(i).color, (Rgba8{0, 255, 0, 255}));
  MeshBuilder broken = Column({1, NAN, 2});  // a position that is no number reads as the bottom
  gradient->ModifyMesh(broken);
  // The NaN vertex must not disturb the range: the vertex at 2 is still the highest and gets the
  // full top colour, while the NaN vertex gets bottomColor's default black.
  EXPECT_EQ(broken.GetVertex(1).color, (Rgba8{0, 0, 0, 255}));
  EXPECT_EQ(broken.GetVertex(2).color, (Rgba8{0, 255, 0, 255}));
  MeshBuilder empty;
  gradient->ModifyMesh(empty);
  EXPECT_EQ(empty.vertexCount(), 0);
}

TEST_F(VHGradientTest, ATextIsColouredAsAWholeSoItsLowerLineIsDarker) {
  auto* text = Add<Text>(canvas, "Title", {0, 0}, {150, 80});
  text->SetText("JACKPOT\nJACKPOT");
  text->SetFontSize(24);
  text->sceneObject()->AddComponent<shell::VHGradient>();
  Step();
  const auto& vertices = text->mesh().vertices;
  // Two lines of 7 letters at four vertices each; the line break adds no quad.
  ASSERT_EQ(vertices.size(), 14u * 4);
  float top = vertices[0].position.y, bottom = top;
  for (const MeshVertex& v : vertices) top = std::max(top, v.position.y), bottom = std::min(bottom, v.position.y);
  int firstLineDarkest = 255, secondLineBrightest = 0;
  for (size_t i = 0; i < vertices.size(); ++i) {
    const MeshVertex& v = vertices[i];
    // With the default black and white, red, green and blue are each 255 times the height
    // fraction, cut to an integer, and alpha is 255 at both ends. The range is that of the whole
    // text.
    const int expected = static_cast<int>(255.f * ((v.position.y - bottom) / (top - bottom)));
    EXPECT_EQ(v.color, (Rgba8{static_cast<uint8_t>(expected), static_cast<uint8_t>(expected),
                              static_cast<uint8_t>(expected), 255}))
        << i;
    // Vertices follow the order of the text, so the first 7 x 4 = 28 belong to the upper line.
    if (i < 7 * 4) firstLineDarkest = std::min<int>(firstLineDarkest, v.color.r);
    else secondLineBrightest = std::max<int>(secondLineBrightest, v.color.r);
  }
  // The comparison is strict: were each line or letter coloured over its own height, both lines
  // would run from black to white and this would fail.
  EXPECT_GT(firstLineDarkest, secondLineBrightest);
}

TEST_F(VHGradientTest, ColourChangesAndSwitchingItRebuildTheGraphic) {
  auto* image = Add<Image>(canvas, "Bar", {0, 0}, {40, 100});
  image->SetColor({0, 0, 1, 1});
  auto* gradient = image->sceneObject()->AddComponent<shell::VHGradient>();
  Step();
  ASSERT_EQ(image->mesh().vertices[1].color, (Rgba8{255, 255, 255, 255}));
  gradient->SetTopColor({1, 0, 0, 1});
  // The setter itself must mark the graphic for a rebuild; the new colour is read from the mesh
  // after the following Step.
  EXPECT_TRUE(image->verticesDirty());
  Step();
  EXPECT_EQ(image->mesh().vertices[1].color, (Rgba8{255, 0, 0, 255}));
  // Switching the effect off and on must also cause a rebuild, as the test marks nothing dirty by
  // hand.
  gradient->SetEnabled(false);
  Step();
  EXPECT_EQ(image->mesh().vertices[1].color, (Rgba8{0, 0, 255, 255}));  // the image's own colour again
  MeshBuilder mesh = Column({0, 10});
  gradient->ModifyMesh(mesh);  // called while off: nothing changes
  EXPECT_EQ(mesh.GetVertex(1).color, (Rgba8{255, 0, 0, 255}));
  // topColor is kept while the effect is off, so red returns without being set again.
  gradient->SetEnabled(true);
  Step();
  EXPECT_EQ(image->mesh().vertices[1].color, (Rgba8{255, 0, 0, 255}));
}
