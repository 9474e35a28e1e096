// A scroll view under a player's finger and mouse wheel: dragging with the
// finger, the elastic pull past an edge, a fling gliding on, a touch
// stopping a glide, the wheel, scrollbar handles, and a derived view that
// takes over the drag handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_scene.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/scrollbar.h"
#include "tall_content.h"

using namespace engine;

namespace {

// A 400 x 800 view at (100, 100) over a content 4000 tall, top edges together.
class ScrollViewInputTest : public controlstest::ControlSceneTest {
 protected:
  void SetUp() override {
    SceneObject* list = MakeBox(nullptr, "List", 100, 100, 400, 800);
    view = AddView(list);
    content = controlstest::AddTallContent(view, 4000);
    view->horizontal = false;
    view->onValueChanged.AddListener([this](Vector2 p) { reports.push_back(p); });
    Step();
  }
  virtual ScrollView* AddView(SceneObject* go) { return go->AddComponent<ScrollView>(); }

  float y() const { return content->anchoredPosition().y; }

  ScrollView* view = nullptr;
  UiRect* content = nullptr;
  std::vector<Vector2> reports;
};

TEST_F(ScrollViewInputTest, TheContentFollowsTheFingerFromWhereTheDragBegan) {
  view->inertia = false;
  // 20 pixels a frame: the drag begins on the first move (past the
  // threshold), and the content follows from there.
  DragAndHold({300, 300}, {300, 500}, 10);
  EXPECT_TRUE(view->dragging());
  EXPECT_FLOAT_EQ(y(), 180);
  EXPECT_FALSE(reports.empty());
  EXPECT_NEAR(reports.back().y, 1 - 180.f / 3200, 1e-5f);
  // Sideways movement does nothing to a vertical view.
  Input::InjectTouchMoved(0, {450, 500});
  Step();
  EXPECT_EQ(content->anchoredPosition().x, 0);
  Input::InjectTouchEnded(0, {450, 500});
  Step();
  EXPECT_FALSE(view->dragging());
  StepFrames(10);
  EXPECT_FLOAT_EQ(y(), 180);
}

TEST_F(ScrollViewInputTest, PulledPastAnEdgeItGivesLessAndSpringsBackOnRelease) {
  DragAndHold({300, 800}, {300, 400}, 10);  // down 400, past the top
  const float pulled = y();
  EXPECT_LT(pulled, 0);
  EXPECT_GT(pulled, -380);  // less than the finger went
  Input::InjectTouchEnded(0, {300, 400});
  Step();
  ASSERT_TRUE(StepUntil([&] { return y() > -0.5f; }, 60));
  StepFrames(30);
  EXPECT_NEAR(y(), 0, 0.5f);

  // Clamped: the content stays at the edge under the finger.
  view->movementType = ScrollView::MovementType::Clamped;
  DragAndHold({300, 800}, {300, 400}, 10);
  EXPECT_FLOAT_EQ(y(), 0);
  Input::InjectTouchEnded(0, {300, 400});
  Step();
}

TEST_F(ScrollViewInputTest, AFlingGlidesOnAndATouchStopsIt) {
  Drag({300, 200}, {300, 600}, 4);  // 100 pixels a frame
  const float released = y();
  EXPECT_GT(view->velocity().y, 1000);
  StepFrames(10);
  const float gliding = y();
  EXPECT_GT(gliding, released + 100);
  // A finger put down on the gliding list holds it.
  Input::InjectTouchBegan(1, {300, 500});
  Step();
  EXPECT_EQ(view->velocity().y, 0);
  const float held = y();
  StepFrames(5);
  EXPECT_EQ(y(), held);
  Input::InjectTouchEnded(1, {300, 500});
  Step();
}

TEST_F(ScrollViewInputTest, TheWheelScrollsBySensitivity) {
  view->scrollSensitivity = 10;
  view->movementType = ScrollView::MovementType::Clamped;
  Input::InjectMouseMove({300, 500});
  Step();
  Input::InjectMouseScroll({0, -3});  // wheel down: what lies below comes up
  Step();
  EXPECT_FLOAT_EQ(y(), 30);
  Input::InjectMouseScroll({0, 5});  // back up, clamped at the top
  Step();
  EXPECT_FLOAT_EQ(y(), 0);
  // A horizontal-only view takes the wheel's vertical turn sideways.
  view->horizontal = true;
  view->vertical = false;
  content->SetSizeDelta({1600, 4000});
  content->SetPivot({0, 1});
  content->SetAnchorMin({0, 1});
  content->SetAnchorMax({0, 1});
  content->SetAnchoredPosition({0, 0});
  Step();
  Input::InjectMouseScroll({0, 4});
  Step();
  EXPECT_FLOAT_EQ(content->anchoredPosition().x, -40);
  EXPECT_FLOAT_EQ(y(), 0);
}

TEST_F(ScrollViewInputTest, DraggingTheScrollbarHandleMovesTheView) {
  SceneObject* barObject = MakeBox(nullptr, "Bar", 520, 100, 20, 800);
  SceneObject* handle = MakeBox(barObject, "Handle", 520, 100, 20, 20);
  auto* bar = barObject->AddComponent<Scrollbar>();
  bar->SetDirection(Scrollbar::Direction::BottomToTop);
  bar->SetHandleRect(handle->uiRect());
  handle->uiRect()->SetSizeDelta({0, 0});
  view->SetVerticalScrollbar(bar);
  Step();
  // The handle is the top fifth: 740..900 on the screen, centred at 820.
  ASSERT_NEAR(bar->size(), 0.2f, 1e-5f);
  // Taken at its centre and pulled down half the travel (640 / 2).
  Drag({530, 820}, {530, 500}, 8);
  EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);
  EXPECT_NEAR(view->verticalNormalizedPosition(), 0.5f, 1e-3f);
  EXPECT_NEAR(y(), 1600, 1);
  // A press on the track below the handle pages down by one view.
  Tap({530, 150});
  EXPECT_NEAR(bar->value(), 0.3f, 1e-3f);
  EXPECT_NEAR(y(), 2240, 1);
}

// A derived view that records its drag handlers and keeps the scrolling.
class RecordingView : public ScrollView {
 public:
  std::vector<std::string> calls;
  void OnBeginDrag(PointerEvent& e) override {
    calls.push_back("begin");
    ScrollView::OnBeginDrag(e);
  }
  void OnDrag(PointerEvent& e) override {
    calls.push_back("drag");
    ScrollView::OnDrag(e);
  }
  void OnEndDrag(PointerEvent& e) override {
    calls.push_back("end");
    ScrollView::OnEndDrag(e);
  }
};

class DerivedScrollViewTest : public ScrollViewInputTest {
 protected:
  ScrollView* AddView(SceneObject* go) override { return recording = go->AddComponent<RecordingView>(); }
  RecordingView* recording = nullptr;
};

TEST_F(DerivedScrollViewTest, AnOverridingViewGetsTheDragAndStillScrolls) {
  view->inertia = false;
  Drag({300, 300}, {300, 400}, 2);
  EXPECT_EQ(recording->calls, (std::vector<std::string>{"begin", "drag", "drag", "end"}));
  EXPECT_FLOAT_EQ(y(), 50);
}

}  // namespace
