// Graphics are rebuilt in the frame's canvas update, once, and only after a
// change: layout of every dirty graphic first, then material and mesh.
#include <gtest/gtest.h>

#include "engine/scene_object.h"
#include "engine/ui/graphic.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"

using namespace engine;

namespace {

using Trace = std::vector<std::string>;

class CountingGraphic : public Graphic {
 public:
  std::string label;
  Trace* trace = nullptr;
  std::function<void()> onMesh;

 protected:
  void OnRebuildLayout() override { trace->push_back(label + ".layout"); }
  void OnUpdateMaterial() override { trace->push_back(label + ".material"); }
  void OnPopulateMesh() override {
    trace->push_back(label + ".mesh");
    if (onMesh) onMesh();
  }
};

class GraphicRebuildTest : public testsupport::PlayerTest {
 protected:
  CountingGraphic* Make(const std::string& label, SceneObject* parent = nullptr) {
    auto* go = SceneObject::Create(label, true);
    if (parent) go->transform()->SetParent(parent->transform(), false);
    auto* g = go->AddComponent<CountingGraphic>();
    g->label = label;
    g->trace = &trace;
    return g;
  }
  Trace Take() { return std::exchange(trace, {}); }
  Trace trace;
};

}  // namespace

TEST_F(GraphicRebuildTest, NewGraphicsAreBuiltOnceLayoutFirstThenNothingWhileIdle) {
  Make("a");
  Make("b");
  EXPECT_TRUE(Take().empty());  // nothing is built on the spot
  Step();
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
  const Case cases[] = {
      {"vertices, twice", [&] { g->SetVerticesDirty(); g->SetVerticesDirty(); }, {"g.mesh"}},
      {"material", [&] { g->SetMaterialDirty(); }, {"g.material"}},
      {"layout", [&] { g->SetLayoutDirty(); }, {"g.layout"}},
      {"resize", [&] { g->uiRect()->SetSizeDelta({10, 20}); }, {"g.layout", "g.mesh"}},
      {"move only", [&] { g->uiRect()->SetAnchoredPosition({3, 4}); }, {}},
      {"same size", [&] { g->uiRect()->SetSizeDelta({10, 20}); }, {}},
      {"new parent", [&] { g->transform()->SetParent(SceneObject::Create("p", true)->transform()); },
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
  a->SetEnabled(false);
  a->SetVerticesDirty();
  b->SetVerticesDirty();
  Object::DestroyImmediate(b);
  Step();
  EXPECT_TRUE(Take().empty());
  a->SetEnabled(true);  // comes back with what it missed
  Step();
  EXPECT_EQ(Take(), (Trace{"a.layout", "a.material", "a.mesh"}));
}

TEST_F(GraphicRebuildTest, ARebuildThatDestroysAnotherQueuedGraphicSkipsIt) {
  auto* a = Make("a");
  auto* b = Make("b");
  Step();
  Take();
  a->onMesh = [b] { Object::DestroyImmediate(b->sceneObject()); };
  a->SetVerticesDirty();
  b->SetVerticesDirty();
  Step();
  EXPECT_EQ(Take(), (Trace{"a.mesh"}));
}

TEST_F(GraphicRebuildTest, TheCanvasUpdateRunsAfterLateUpdateAndBeforeTheEndOfFrame) {
  auto* g = Make("g");
  struct Late : Behaviour {
    Trace* trace = nullptr;
    void LateUpdate() override { trace->push_back("late"); }
  };
  g->sceneObject()->AddComponent<Late>()->trace = &trace;
  player().AddPump(FramePhase::EndOfFrame, [this] { trace.push_back("end"); });
  Step();
  EXPECT_EQ(Take(), (Trace{"late", "g.layout", "g.material", "g.mesh", "end"}));
}
