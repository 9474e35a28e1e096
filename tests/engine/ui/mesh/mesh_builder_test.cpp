// The builder keeps its storage across Clear(): what a new mesh reads back
// must never be left over from the last one.
#include "engine/ui/mesh/mesh_builder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

// Gives the attributes that At() does not take values unlike its defaults, so a slot that was not
// fully rewritten fails ExpectDefaultBesides(). x also identifies the vertex after copying.
MeshVertex Marked(float x) {
  MeshVertex v = MeshVertex::At({x, 0, 0}, {1, 2, 3, 4}, {x, x});
  v.normal = {1, 1, 1};
  v.tangent = {2, 2, 2, 2};
  v.uv1 = v.uv2 = v.uv3 = {9, 9};
  return v;
}

// Takes the defaults from MeshVertex::At() instead of spelling them out, and compares field by
// field so that a failure names the attribute left over.
void ExpectDefaultBesides(const MeshVertex& v, Vector3 position, Rgba8 color, Vector2 uv0) {
  const MeshVertex expected = MeshVertex::At(position, color, uv0);
  EXPECT_EQ(v.position, expected.position);
  EXPECT_EQ(v.normal, expected.normal);
  EXPECT_EQ(v.tangent, expected.tangent);
  EXPECT_EQ(v.color, expected.color);
  EXPECT_EQ(v.uv0, expected.uv0);
  EXPECT_EQ(v.uv1, expected.uv1);
  EXPECT_EQ(v.uv2, expected.uv2);
  EXPECT_EQ(v.uv3, expected.uv3);
}

}  // namespace

TEST(MeshBuilderTest, QuadsAddedInOneGoOverwriteEverythingLeftFromTheLastMesh) {
  MeshBuilder builder;
  // Twelve marked vertices are more than the eight added below, so slots 0 to 7 get overwritten
  // while 8 to 11 lie past the new count.
  for (int i = 0; i < 12; ++i) builder.AddVertex(Marked(static_cast<float>(i)));
  builder.AddTriangle(0, 1, 2);
  builder.Clear();
  EXPECT_EQ(builder.vertexCount(), 0);
  EXPECT_EQ(builder.indexCount(), 0);
  EXPECT_TRUE(builder.vertices().empty());

  // The callback receives the quad's index and a function to call once per corner, four times in
  // all; the indices come from the builder.
  builder.AddQuads(2, [](size_t q, const auto& add) {
    const float x = static_cast<float>(q) * 10;
    add(Vector3{x, 1, 0}, Rgba8{5, 6, 7, 8}, Vector2{x, 1});
    add(Vector3{x + 1, 1, 0}, Rgba8{5, 6, 7, 8}, Vector2{x + 1, 1});
    add(Vector3{x + 1, 0, 0}, Rgba8{5, 6, 7, 8}, Vector2{x + 1, 0});
    add(Vector3{x, 0, 0}, Rgba8{5, 6, 7, 8}, Vector2{x, 0});
  });
  ASSERT_EQ(builder.vertexCount(), 8);
  ExpectDefaultBesides(builder.GetVertex(0), {0, 1, 0}, {5, 6, 7, 8}, {0, 1});
  // Vertex 6 is corner 2 of quad 1: x is 10, so the corner lies at 10 + 1 = 11.
  ExpectDefaultBesides(builder.GetVertex(6), {11, 0, 0}, {5, 6, 7, 8}, {11, 0});
  const std::vector<uint32_t> indices(builder.indices().begin(), builder.indices().end());
  // A quad becomes the triangles 0, 1, 2 and 2, 3, 0; the second quad has the same pattern shifted
  // by its 4 vertices.
  EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
  EXPECT_THROW(builder.GetVertex(8), std::out_of_range);  // an old vertex past the count is not there

  Mesh mesh;
  builder.FillMesh(mesh);
  EXPECT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.indices.size(), 12u);
}

// A quad of text at a slot an effect changed before gets its defaults back.
TEST(MeshBuilderTest, QuadsAddedInOneGoAfterAnyKindOfChangeHoldTheDefaults) {
  // All corners are alike, so one expectation fits whichever vertex is read back.
  const auto addQuad = [](MeshBuilder& builder) {
    builder.AddQuads(1, [](size_t, const auto& add) {
      for (int corner = 0; corner < 4; ++corner) add(Vector3{1, 2, 0}, Rgba8{5, 6, 7, 8}, Vector2{3, 4});
    });
  };
  struct Change {
    const char* name;
    void (*apply)(MeshBuilder&);
  };
  // Each entry alters the storage through a different method, starting from one quad in slots 0 to
  // 3. SetVertex changes a slot inside that quad, while AddVertex and AddQuad write from slot 4
  // on.
  const Change changes[] = {
      {"SetVertex", [](MeshBuilder& b) { b.SetVertex(2, Marked(2)); }},
      {"AddVertex", [](MeshBuilder& b) { b.AddVertex(Marked(4)); }},
      {"AddQuad",
       [](MeshBuilder& b) {
         b.AddQuad({Marked(0), Marked(1), Marked(2), Marked(3)});
       }},
      {"SetTriangleStream",
       [](MeshBuilder& b) {
         const std::vector<MeshVertex> stream = {Marked(0), Marked(1), Marked(2)};
         b.SetTriangleStream(stream);
       }},
      {"AddQuads with uv1",
       [](MeshBuilder& b) {
         b.AddQuads(1, [](size_t, const auto& add) {
           for (int corner = 0; corner < 4; ++corner) add(Vector3{}, Rgba8{}, Vector2{}, Vector2{9, 9});
         });
       }},
      {"AddVerticesAndTriangles",
       [](MeshBuilder& b) {
         const std::vector<MeshVertex> v = {Marked(0), Marked(1), Marked(2), Marked(3), Marked(4)};
         const std::vector<uint32_t> i = {0, 1, 2};
         b.AddVerticesAndTriangles(v, i);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    MeshBuilder builder;
    addQuad(builder);
    change.apply(builder);
    // The second round refills storage that by then holds default quads, so the result must not
    // depend on the change having just happened.
    for (int round = 0; round < 2; ++round) {
      builder.Clear();
      addQuad(builder);
      // The second quad covers slots 4 to 7, where the appending changes left their marked
      // vertices; one quad alone would not reach them.
      addQuad(builder);
      for (int i = 0; i < builder.vertexCount(); ++i)
        ExpectDefaultBesides(builder.GetVertex(i), {1, 2, 0}, {5, 6, 7, 8}, {3, 4});
    }
  }
}

TEST(MeshBuilderTest, StreamsMayBeViewsOfTheBuildersOwnVertices) {
  MeshBuilder builder;
  for (int i = 0; i < 3; ++i) builder.AddVertex(Marked(static_cast<float>(i)));
  // The argument is a view into the storage being appended to, so growth must not lose the source.
  // Vertex 4 is the copy of vertex 1, hence x is 1.
  builder.AddTriangleStream(builder.vertices());  // grows while it reads its own storage
  ASSERT_EQ(builder.vertexCount(), 6);
  EXPECT_EQ(builder.GetVertex(4).position.x, 1);

  // All six vertices must survive the clearing, and read as a stream they make 6 / 3 = 2
  // triangles.
  builder.SetTriangleStream(builder.vertices());  // cleared first, then read
  ASSERT_EQ(builder.vertexCount(), 6);
  EXPECT_EQ(builder.GetVertex(5).position.x, 2);
  EXPECT_EQ(builder.triangleCount(), 2);

  const std::vector<uint32_t> twice = {0, 1, 2};
  builder.AddVerticesAndTriangles(builder.vertices(), twice);
  EXPECT_EQ(builder.vertexCount(), 12);
  // Added indices count from the first added vertex: with 6 vertices already there, index 2 is
  // stored as 8.
  EXPECT_EQ(builder.indices().back(), 8u);
}

// An emoji of a text: uv1 written among quads that leave it zero, the rest
// of the vertex still the defaults, also over storage an effect changed.
TEST(MeshBuilderTest, QuadsAddedInOneGoMayCarryAUv1) {
  MeshBuilder builder;
  for (int i = 0; i < 12; ++i) builder.AddVertex(Marked(static_cast<float>(i)));
  // The first round writes over marked vertices, the second over the previous result, where slots
  // 4 to 7 already carry a uv1.
  for (int round = 0; round < 2; ++round) {
    builder.Clear();
    builder.AddQuads(3, [](size_t q, const auto& add) {
      for (int corner = 0; corner < 4; ++corner) {
        // The fourth argument is optional, and corners with and without it may mix in one call.
        // Those without must still get a zero uv1, whatever the slot held.
        if (q == 1) add(Vector3{1, 2, 0}, Rgba8{5, 6, 7, 8}, Vector2{3, 4}, Vector2{0.25f, 0.5f});
        else add(Vector3{1, 2, 0}, Rgba8{5, 6, 7, 8}, Vector2{3, 4});
      }
    });
    ASSERT_EQ(builder.vertexCount(), 12);
    for (int i = 0; i < 12; ++i) {
      MeshVertex v = builder.GetVertex(i);
      EXPECT_EQ(v.uv1, i / 4 == 1 ? Vector2(0.25f, 0.5f) : Vector2{}) << i;
      // uv1 has just been checked on its own; zeroing it in the copy lets the helper compare the
      // other attributes, as At() leaves uv1 zero.
      v.uv1 = {};
      ExpectDefaultBesides(v, {1, 2, 0}, {5, 6, 7, 8}, {3, 4});
    }
  }
}
