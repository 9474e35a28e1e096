// Graphics are rebuilt in the frame's canvas update, once, and only after a
// change: layout of every dirty graphic first, then material and mesh.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/graphics/graphic.h"
#include "engine/ui/graphics/mesh_effect.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

using Trace = std::vector<std::string>;

// Writes one entry per hook into a trace shared by the graphics of a test, so an expected list
// checks how often the hooks ran and in what order across objects. The hooks dereference trace
// without a check, so it must be set before the first Step().
class CountingGraphic : public Graphic {
 public:
  std::string label;
  Trace* trace = nullptr;
  std::function<void()> onMesh;

 protected:
  void OnRebuildLayout() override { trace->push_back(label + ".layout"); }
  void OnUpdateMaterial() override { trace->push_back(label + ".material"); }
  void BuildMesh(MeshBuilder& builder) override {
    trace->push_back(label + ".mesh");
    builder.AddVertex({0, 0, 0}, Rgba8{10, 20, 30, 40}, {});
    // Runs last, after the trace entry is written, so nothing in this hook touches a member once a
    // callback has destroyed the graphic.
    if (onMesh) onMesh();
  }
};

class GraphicRebuildTest : public testsupport::PlayerTest {
 protected:
  // Label and trace are set after AddComponent(), which works because no hook runs until the
  // canvas update of the next Step().
  CountingGraphic* Make(const std::string& label, SceneObject* parent = nullptr) {
    auto* go = SceneObject::Create(label, true);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    auto* g = go->AddComponent<CountingGraphic>();
    g->label = label;
    g->trace = &trace;
    return g;
  }
  // Leaves the trace empty, so an expectation covers just what happened since the previous call.
  // Tests also call it bare to drop the entries of the first build.
  Trace Take() { return std::exchange(trace, {}); }
  Trace trace;
};

}  // namespace

TEST_F(GraphicRebuildTest, NewGraphicsAreBuiltOnceLayoutFirstThenNothingWhileIdle) {
  Make("a");
  Make("b");
  EXPECT_TRUE(Take().empty());  // nothing is built on the spot
  Step();
  // Two passes show here: both layouts come first, then material and mesh graphic by graphic, in
  // the order the graphics were made.
  EXPECT_EQ(Take(), (Trace{"a.layout", "b.layout", "a.material", "a.mesh", "b.material", "b.mesh"}));
  StepFrames(3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(GraphicRebuildTest, EachChangeRebuildsOnlyWhatItDirtied) {
  auto* g = Make("g");
  Step();
  Take();
  struct Case {
    const char* what;
    std::function<void()> change;
    Trace expected;
  };
  // The cases share one graphic and depend on their order: "same size" changes nothing because
  // "resize" has already set {10, 20}.
  const Case cases[] = {
      {"vertices, twice",
       [&] {
         g->MarkMeshDirty();
         g->MarkMeshDirty();
       },
       {"g.mesh"}},
      {"material", [&] { g->MarkMaterialDirty(); }, {"g.material"}},
      {"layout", [&] { g->MarkLayoutDirty(); }, {"g.layout"}},
      {"resize",
       [&] {
         g->uiRect()->SetSizeDelta({10, 20});
       },
       {"g.layout", "g.mesh"}},
      {"move only",
       [&] {
         // Moving leaves the size as it was, so nothing is queued, unlike the resize above.
         g->uiRect()->SetAnchoredPosition({3, 4});
       },
       {}},
      {"same size",
       [&] {
         g->uiRect()->SetSizeDelta({10, 20});
       },
       {}},
      {"new parent",
       [&] { g->transform()->SetParent(SceneObject::Create("p", true)->transform()); },
       {"g.layout", "g.material", "g.mesh"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    Step();
    EXPECT_EQ(Take(), c.expected);
  }
}

TEST_F(GraphicRebuildTest, ParentResizeRebuildsStretchedChildren) {
  auto* canvas = Make("canvas");
  auto* fill = Make("fill", canvas->sceneObject());
  // Anchors at opposite corners tie the size of fill to its parent, so resizing the canvas resizes
  // it too. icon keeps its default anchors and must not appear in the trace.
  fill->uiRect()->SetAnchorMin({0, 0});
  fill->uiRect()->SetAnchorMax({1, 1});
  auto* icon = Make("icon", canvas->sceneObject());
  Step();
  Take();
  canvas->uiRect()->SetSizeDelta({300, 300});
  Step();
  EXPECT_EQ(Take(), (Trace{"canvas.layout", "fill.layout", "canvas.mesh", "fill.mesh"}));
  (void)icon;
}

TEST_F(GraphicRebuildTest, OffGraphicsWaitAndGoneOnesAreSkipped) {
  auto* a = Make("a");
  auto* b = Make("b");
  Step();
  Take();
  // Two kinds of pending mark: a is marked while disabled, b is marked and then destroyed before
  // the update reaches it.
  a->SetEnabled(false);
  a->MarkMeshDirty();
  b->MarkMeshDirty();
  Object::DestroyImmediate(b);
  Step();
  EXPECT_TRUE(Take().empty());
  a->SetEnabled(true);  // comes back with what it missed
  Step();
  // Only the mesh was marked while a was off, yet enabling it again brings back layout and
  // material as well.
  EXPECT_EQ(Take(), (Trace{"a.layout", "a.material", "a.mesh"}));
}

TEST_F(GraphicRebuildTest, ARebuildThatDestroysAnotherQueuedGraphicSkipsIt) {
  auto* a = Make("a");
  auto* b = Make("b");
  Step();
  Take();
  // a was made first, so its mesh hook runs while b is still waiting in the same update.
  a->onMesh = [b] { Object::DestroyImmediate(b->sceneObject()); };
  a->MarkMeshDirty();
  b->MarkMeshDirty();
  Step();
  EXPECT_EQ(Take(), (Trace{"a.mesh"}));
}

TEST_F(GraphicRebuildTest, TheCanvasUpdateRunsAfterLateUpdateAndBeforeTheEndOfFrame) {
  auto* g = Make("g");
  // Writes to the same trace as the graphic, so its place relative to the rebuild can be compared.
  struct Late : Behaviour {
    Trace* trace = nullptr;
    void LateUpdate() override { trace->push_back("late"); }
  };
  g->sceneObject()->AddComponent<Late>()->trace = &trace;
  player().AddPump(FramePhase::EndOfFrame, [this] { trace.push_back("end"); });
  Step();
  EXPECT_EQ(Take(), (Trace{"late", "g.layout", "g.material", "g.mesh", "end"}));
}

// Effects see the graphic's mesh after it was built, enabled ones only, in
// the order they sit on the object; the result is what the graphic keeps.
TEST_F(GraphicRebuildTest, MeshEffectsRunAfterThePopulateHookInComponentOrder) {
  // Red adds up and green is overwritten, so red tells which effects ran and green which one ran
  // last.
  struct Tint : MeshEffect {
    uint8_t red = 0;
    void ModifyMesh(MeshBuilder& builder) override {
      auto v = builder.GetVertex(0);
      v.color.r = static_cast<uint8_t>(v.color.r + red);
      v.color.g = red;  // the last enabled effect's mark
      builder.SetVertex(0, v);
    }
  };
  auto* g = Make("g");
  auto* first = g->sceneObject()->AddComponent<Tint>();
  auto* off = g->sceneObject()->AddComponent<Tint>();
  auto* last = g->sceneObject()->AddComponent<Tint>();
  first->red = 1;
  off->red = 100;
  last->red = 2;
  off->SetEnabled(false);
  Step();
  ASSERT_EQ(g->mesh().vertices.size(), 1u);
  // The hook built {10, 20, 30, 40}; red becomes 10 + 1 + 2 = 13 and green ends as 2. Had the
  // disabled effect run, red would be 113.
  EXPECT_EQ(g->mesh().vertices[0].color, (Rgba8{13, 2, 30, 40}));

  Take();
  last->SetEnabled(false);  // an effect going off rebuilds the mesh without it
  Step();
  EXPECT_EQ(Take(), (Trace{"g.mesh"}));
  // Red is 10 + 1 = 11, counted from the freshly built 10 and not from the earlier 13, so effects
  // do not pile up over rebuilds.
  EXPECT_EQ(g->mesh().vertices[0].color, (Rgba8{11, 1, 30, 40}));
}

TEST_F(GraphicRebuildTest, AMeshHookThatDestroysItsOwnObjectEndsTheRebuildSafely) {
  auto* g = Make("g");
  g->onMesh = [g] { Object::DestroyImmediate(g->sceneObject()); };
  Step();
  // Only the fixture's trace is read here, since g is gone after Step(). All three entries appear
  // because this is the first build and the object dies in its last hook.
  EXPECT_EQ(Take(), (Trace{"g.layout", "g.material", "g.mesh"}));
}
