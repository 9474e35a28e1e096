// The per-frame canvas update: root canvases follow the screen, layout
// rebuilds run before graphic ones, each once, and destroyed elements are
// skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_rebuild_queue.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// Records its rebuilds; can ask for more while being rebuilt.
class Element : public Behaviour, public CanvasElement {
  APPCRADLE_OBJECT(Element, Behaviour)
 public:
  static std::vector<std::string>* log;
  bool askGraphicOnLayout = false;
  bool askLayoutOnLayout = false;
  bool askGraphicOnGraphic = false;

  // Queued once however often asked, as graphics do.
  void AskLayout() {
    if (!inLayout) inLayout = CanvasRebuildQueue::Current()->QueueLayout(this, this);
  }
  void AskGraphic() {
    if (!inGraphic) inGraphic = CanvasRebuildQueue::Current()->QueueGraphic(this, this);
  }
  bool inLayout = false, inGraphic = false;
  void RebuildLayout() override {
    inLayout = false;
    log->push_back("layout " + sceneObject()->name);
    if (askLayoutOnLayout) {
      askLayoutOnLayout = false;
      AskLayout();
    }
    if (askGraphicOnLayout) AskGraphic();
  }
  void RebuildGraphic() override {
    inGraphic = false;
    log->push_back("graphic " + sceneObject()->name);
    if (askGraphicOnGraphic) AskGraphic();
  }
};
std::vector<std::string>* Element::log = nullptr;

class CanvasUpdateTest : public testsupport::PlatformTest {
 protected:
  CanvasUpdateTest() { Element::log = &log; }
  ~CanvasUpdateTest() override { Element::log = nullptr; }
  Element* Make(const char* name) { return SceneObject::Create(name, true)->AddComponent<Element>(); }
  CanvasRebuildQueue& registry() { return *CanvasRebuildQueue::Current(); }
  void Run() { registry().RunPhase(); }
  std::vector<std::string> log;
};

TEST_F(CanvasUpdateTest, LayoutRunsBeforeGraphicsAndEachRequestOnce) {
  Element* a = Make("A");
  Element* b = Make("B");
  a->AskGraphic();
  b->AskLayout();
  a->AskGraphic();  // already asked
  a->AskLayout();
  EXPECT_EQ(registry().layoutQueueSize(), 2u);
  EXPECT_EQ(registry().graphicQueueSize(), 1u);
  Run();
  EXPECT_EQ(log, (std::vector<std::string>{"layout B", "layout A", "graphic A"}));
  log.clear();
  Run();  // nothing asked: nothing runs
  EXPECT_TRUE(log.empty());
}

TEST_F(CanvasUpdateTest, RequestsMadeDuringTheUpdateLandInTheRightPass) {
  Element* a = Make("A");
  a->askLayoutOnLayout = true;    // again in the same update
  a->askGraphicOnLayout = true;   // this update's graphic stage
  a->askGraphicOnGraphic = true;  // the next update
  a->AskLayout();
  Run();
  EXPECT_EQ(log, (std::vector<std::string>{"layout A", "layout A", "graphic A"}));
  EXPECT_EQ(registry().graphicQueueSize(), 1u);
  log.clear();
  a->askGraphicOnGraphic = false;
  Run();
  EXPECT_EQ(log, (std::vector<std::string>{"graphic A"}));
}

TEST_F(CanvasUpdateTest, DestroyedElementsAreSkipped) {
  Element* a = Make("A");
  Element* b = Make("B");
  a->AskGraphic();
  b->AskGraphic();
  Object::DestroyImmediate(a->sceneObject());
  Run();
  EXPECT_EQ(log, (std::vector<std::string>{"graphic B"}));
}

TEST_F(CanvasUpdateTest, RootCanvasesFollowTheScreenAndAnIdleUpdateChangesNothing) {
  Canvas* canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>();
  canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreen;
  canvas->referenceResolution = {1280, 720};
  Run();
  UiRect* rect = canvas->sceneObject()->uiRect();
  EXPECT_EQ(rect->rect().size(), (Vector2{1280, 720}));
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{960, 540}));

  // A value the update set and nobody changed is not written again.
  rect->SetAnchoredPosition({960.00001f, 540});
  Run();
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{960.00001f, 540}));

  Screen::SetResolution(1080, 1920);  // turned to portrait
  Run();
  EXPECT_NEAR(rect->rect().width, 1280, 1e-3f);  // matched by width: 0.84375
  EXPECT_NEAR(rect->rect().height, 1920 / 0.84375f, 1e-3f);
  EXPECT_EQ(rect->anchoredPosition(), (Vector2{540, 960}));
}

}  // namespace
