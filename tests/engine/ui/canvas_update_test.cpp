// The per-frame canvas update: root canvases follow the screen, layout
// rebuilds run before graphic ones, each once, and destroyed elements are
// skipped.
#include "engine/ui/canvas_update.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/screen.h"
#include "engine/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui_rect.h"
#include "support/platform_fixture.h"

using namespace engine;

namespace {

// Records its rebuilds; can ask for more while being rebuilt.
class Element : public Behaviour {
  APPCRADLE_OBJECT(Element, Behaviour)
 public:
  static std::vector<std::string>* log;
  bool askGraphicOnLayout = false;
  bool askLayoutOnLayout = false;
  bool askGraphicOnGraphic = false;

  static void Layout(Component& c) {
    auto& e = static_cast<Element&>(c);
    log->push_back("layout " + e.sceneObject()->name);
    if (e.askLayoutOnLayout) {
      e.askLayoutOnLayout = false;
      CanvasUpdate::RequestLayoutRebuild(e, &Element::Layout);
    }
    if (e.askGraphicOnLayout) CanvasUpdate::RequestGraphicRebuild(e, &Element::Graphic);
  }
  static void Graphic(Component& c) {
    auto& e = static_cast<Element&>(c);
    log->push_back("graphic " + e.sceneObject()->name);
    if (e.askGraphicOnGraphic) CanvasUpdate::RequestGraphicRebuild(e, &Element::Graphic);
  }
};
std::vector<std::string>* Element::log = nullptr;

class CanvasUpdateTest : public testsupport::PlatformTest {
 protected:
  CanvasUpdateTest() { Element::log = &log; }
  ~CanvasUpdateTest() override {
    CanvasUpdate::Clear();
    Element::log = nullptr;
  }
  Element* Make(const char* name) { return SceneObject::Create(name, true)->AddComponent<Element>(); }
  std::vector<std::string> log;
};

TEST_F(CanvasUpdateTest, LayoutRunsBeforeGraphicsAndEachRequestOnce) {
  Element* a = Make("A");
  Element* b = Make("B");
  CanvasUpdate::RequestGraphicRebuild(*a, &Element::Graphic);
  CanvasUpdate::RequestLayoutRebuild(*b, &Element::Layout);
  CanvasUpdate::RequestGraphicRebuild(*a, &Element::Graphic);  // already asked
  CanvasUpdate::RequestLayoutRebuild(*a, &Element::Layout);
  EXPECT_EQ(CanvasUpdate::pendingLayoutRebuilds(), 2u);
  EXPECT_EQ(CanvasUpdate::pendingGraphicRebuilds(), 1u);
  CanvasUpdate::Run();
  EXPECT_EQ(log, (std::vector<std::string>{"layout B", "layout A", "graphic A"}));
  log.clear();
  CanvasUpdate::Run();  // nothing asked: nothing runs
  EXPECT_TRUE(log.empty());
}

TEST_F(CanvasUpdateTest, RequestsMadeDuringTheUpdateLandInTheRightPass) {
  Element* a = Make("A");
  a->askLayoutOnLayout = true;   // again in the same update
  a->askGraphicOnLayout = true;  // this update's graphic stage
  a->askGraphicOnGraphic = true; // the next update
  CanvasUpdate::RequestLayoutRebuild(*a, &Element::Layout);
  CanvasUpdate::Run();
  EXPECT_EQ(log, (std::vector<std::string>{"layout A", "layout A", "graphic A"}));
  EXPECT_EQ(CanvasUpdate::pendingGraphicRebuilds(), 1u);
  log.clear();
  a->askGraphicOnGraphic = false;
  CanvasUpdate::Run();
  EXPECT_EQ(log, (std::vector<std::string>{"graphic A"}));
}

TEST_F(CanvasUpdateTest, DestroyedElementsAreSkipped) {
  Element* a = Make("A");
  Element* b = Make("B");
  CanvasUpdate::RequestGraphicRebuild(*a, &Element::Graphic);
  CanvasUpdate::RequestGraphicRebuild(*b, &Element::Graphic);
  Object::DestroyImmediate(a->sceneObject());
  CanvasUpdate::Run();
  EXPECT_EQ(log, (std::vector<std::string>{"graphic B"}));
}

TEST_F(CanvasUpdateTest, RootCanvasesFollowTheScreenAndAnIdleUpdateChangesNothing) {
  Canvas* canvas = SceneObject::Create("Canvas", true)->AddComponent<Canvas>();
  canvas->scaleMode = Canvas::ScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {1280, 720};
  CanvasUpdate::Run();
  UiRect* rect = canvas->sceneObject()->uiRect();
  EXPECT_EQ(rect->rect().size(), (Vector2{1280, 720}));
  EXPECT_EQ(rect->anchoredPosition, (Vector2{960, 540}));

  // A value the update set and nobody changed is not written again.
  rect->anchoredPosition = {960.00001f, 540};
  CanvasUpdate::Run();
  EXPECT_EQ(rect->anchoredPosition, (Vector2{960.00001f, 540}));

  Screen::SetResolution(1080, 1920);  // turned to portrait
  CanvasUpdate::Run();
  EXPECT_NEAR(rect->rect().width, 1280, 1e-3f);  // matched by width: 0.84375
  EXPECT_NEAR(rect->rect().height, 1920 / 0.84375f, 1e-3f);
  EXPECT_EQ(rect->anchoredPosition, (Vector2{540, 960}));
}

}  // namespace
