// A scroll view left to itself, frame by frame: inertia, the spring back of
// an elastic edge, clamping, normalized positions, the value-changed
// report and bound scrollbars. Dragging and the wheel are in
// scroll_view_input_test.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/controls/scrollbar.h"
#include "engine/ui_rect.h"
#include "support/test_player.h"
#include "tall_content.h"

using namespace engine;

namespace {

// A 400 x 800 view over a content 4000 tall and as wide as the view, its
// top edge at the view's top edge.
class ScrollViewMotionTest : public testsupport::PlayerTest {
 protected:
  ScrollViewMotionTest() {
    SceneObject* list = SceneObject::Create("List", true);
    list->uiRect()->SetSizeDelta({400, 800});
    view = list->AddComponent<ScrollView>();
    content = controlstest::AddTallContent(view, 4000);
    view->onValueChanged.AddListener([this](Vector2 p) { reports.push_back(p); });
    Step();
  }

  float y() const { return content->anchoredPosition().y; }
  void SetY(float value) { content->SetAnchoredPosition({0, value}); }

  ScrollView* view = nullptr;
  UiRect* content = nullptr;
  std::vector<Vector2> reports;
};

TEST_F(ScrollViewMotionTest, InertiaGlidesOnAndKeepsTheDecelerationRatePerSecond) {
  view->SetVelocity({0, 1000});
  StepFrames(60);
  EXPECT_NEAR(view->velocity().y, 1000 * 0.135f, 1);
  // What it covered is the integral of the decaying speed, a little less
  // per frame since each frame moves at its already slowed speed.
  const float expected = 1000 * (1 - 0.135f) / -std::log(0.135f);
  EXPECT_NEAR(y(), expected, expected * 0.03f);
  EXPECT_EQ(view->velocity().x, 0);

  // It comes to a standstill, then nothing more moves or is reported.
  ASSERT_TRUE(StepUntil([&] { return view->velocity().y == 0; }, 600));
  const float stopped = y();
  reports.clear();
  StepFrames(5);
  EXPECT_EQ(y(), stopped);
  EXPECT_TRUE(reports.empty());
}

TEST_F(ScrollViewMotionTest, WithoutInertiaAVelocityIsDropped) {
  view->inertia = false;
  view->SetVelocity({0, 1000});
  Step();
  EXPECT_EQ(view->velocity().y, 0);
  EXPECT_EQ(y(), 0);
}

TEST_F(ScrollViewMotionTest, StopMovementEndsAGlide) {
  view->SetVelocity({0, 1000});
  StepFrames(3);
  const float at = y();
  view->StopMovement();
  StepFrames(3);
  EXPECT_EQ(y(), at);
}

TEST_F(ScrollViewMotionTest, GlidingRunsOnUnscaledTime) {
  Time::SetTimeScale(0);
  view->SetVelocity({0, 1000});
  StepFrames(10);
  EXPECT_GT(y(), 100);
}

// Pulled 100 below the top, and 100 past the bottom: where it goes.
TEST_F(ScrollViewMotionTest, AnEdgeSpringsBackClampsOrLetsGoByMovementType) {
  struct Case {
    ScrollView::MovementType type;
    float pulledTo, settlesAt;
  };
  const Case cases[] = {
      {ScrollView::MovementType::Elastic, -100, 0},         {ScrollView::MovementType::Elastic, 3300, 3200},
      {ScrollView::MovementType::Clamped, -100, 0},         {ScrollView::MovementType::Clamped, 3300, 3200},
      {ScrollView::MovementType::Unrestricted, -100, -100}, {ScrollView::MovementType::Unrestricted, 3300, 3300},
  };
  for (const Case& c : cases) {
    view->movementType = c.type;
    view->StopMovement();
    SetY(c.pulledTo);
    Step();
    if (c.type == ScrollView::MovementType::Elastic) {
      // On its way, never past the edge, there within half a second.
      const float first = y();
      EXPECT_NE(first, c.pulledTo);
      EXPECT_EQ(first < c.settlesAt, c.pulledTo < c.settlesAt) << c.pulledTo;
      StepFrames(30);
    }
    EXPECT_NEAR(y(), c.settlesAt, 0.5f) << "movement " << static_cast<int>(c.type) << " from " << c.pulledTo;
    StepFrames(30);
    EXPECT_NEAR(y(), c.settlesAt, 0.5f);
  }
}

TEST_F(ScrollViewMotionTest, AGlideIntoAClampedEdgeStopsThere) {
  view->movementType = ScrollView::MovementType::Clamped;
  SetY(3100);
  view->SetVelocity({0, 5000});
  StepFrames(10);
  EXPECT_FLOAT_EQ(y(), 3200);
}

TEST_F(ScrollViewMotionTest, NormalizedPositionReadsAndMovesTheContent) {
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);    // top edges together
  EXPECT_FLOAT_EQ(view->horizontalNormalizedPosition(), 0);  // nothing hidden sideways
  struct Case {
    float value, y;
  };
  for (const Case& c : {Case{0, 3200}, Case{0.5f, 1600}, Case{0.25f, 2400}, Case{1, 0}}) {
    view->SetVerticalNormalizedPosition(c.value);
    EXPECT_NEAR(y(), c.y, 1e-2f) << c.value;
    EXPECT_NEAR(view->verticalNormalizedPosition(), c.value, 1e-5f);
  }
  // Setting it stops a glide along that axis.
  view->SetVelocity({0, 800});
  view->SetNormalizedPosition({0, 0.5f});
  EXPECT_EQ(view->velocity().y, 0);
  EXPECT_NEAR(y(), 1600, 1e-2f);
}

TEST_F(ScrollViewMotionTest, ValueChangedReportsOncePerFrameThatMoved) {
  view->SetVerticalNormalizedPosition(0.5f);
  view->SetVerticalNormalizedPosition(0.25f);
  EXPECT_TRUE(reports.empty());  // reported by the frame, not the setter
  Step();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NEAR(reports[0].y, 0.25f, 1e-5f);
  StepFrames(3);
  EXPECT_EQ(reports.size(), 1u);
  // A resized content is a change too.
  content->SetSizeDelta({0, 8000});
  Step();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_NEAR(reports[1].y, 1 - 2400.f / 7200, 1e-4f);
}

TEST_F(ScrollViewMotionTest, BoundScrollbarsFollowAndMoveTheView) {
  auto makeBar = [](const char* name) {
    SceneObject* go = SceneObject::Create(name, true);
    go->uiRect()->SetSizeDelta({20, 800});
    SceneObject* handle = SceneObject::Create("Handle", true);
    handle->transform()->SetParent(go->transform(), false);
    auto* bar = go->AddComponent<Scrollbar>();
    bar->SetHandleRect(handle->uiRect());
    return bar;
  };
  Scrollbar* bar = makeBar("Bar");
  bar->SetDirection(Scrollbar::Direction::BottomToTop);
  view->SetVerticalScrollbar(bar);
  Step();
  EXPECT_NEAR(bar->size(), 0.2f, 1e-5f);  // 800 of 4000 shown
  EXPECT_FLOAT_EQ(bar->value(), 1);
  // The handle shows it: the top fifth of the track.
  EXPECT_NEAR(bar->handleRect()->anchorMin().y, 0.8f, 1e-5f);
  EXPECT_NEAR(bar->handleRect()->anchorMax().y, 1, 1e-5f);

  bar->SetValue(0.25f);
  EXPECT_NEAR(y(), 2400, 1e-2f);
  view->SetVerticalNormalizedPosition(0.5f);
  Step();
  EXPECT_NEAR(bar->value(), 0.5f, 1e-5f);

  // Unbound, the bar moves nothing.
  view->SetVerticalScrollbar(nullptr);
  bar->SetValue(0);
  EXPECT_NEAR(y(), 1600, 1e-2f);
  // A destroyed view leaves the bar working.
  view->SetVerticalScrollbar(bar);
  Object::DestroyImmediate(view->sceneObject());
  bar->SetValue(0.75f);
  EXPECT_FLOAT_EQ(bar->value(), 0.75f);
}

}  // namespace

// A list 7.5 million pixels long (100,000 rows of 75): a glide covers the
// same distance wherever it starts and however short the frames are.
class LongListGlideTest : public testsupport::PlayerTest {
 protected:
  LongListGlideTest() {
    SceneObject* list = SceneObject::Create("List", true);
    list->uiRect()->SetSizeDelta({400, 800});
    view = list->AddComponent<ScrollView>();
    content = controlstest::AddTallContent(view, 7.5e6f);
    Step();
  }

  // How far a glide of 3,815 px/s from `offset` goes in `seconds` of frames of `dt`.
  double Glide(float offset, double seconds, double dt) {
    view->StopMovement();
    content->SetAnchoredPosition({0, offset});
    Step();
    view->SetVelocity({0, 3815});
    const int frames = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < frames; ++i) player().Step(static_cast<float>(dt));
    return double{content->anchoredPosition().y} - offset;
  }

  ScrollView* view = nullptr;
  UiRect* content = nullptr;
};

TEST_F(LongListGlideTest, CoversThePacedDistanceAtAnyOffsetAndFrameLength) {
  for (float offset : {0.f, 100000.f, 7000000.f}) {
    const double paced = Glide(offset, 0.4, 1.0 / 60);
    // What the decay rate gives over 0.4 s: v (1 - r^0.4) / -ln r.
    EXPECT_NEAR(paced, 3815 * (1 - std::pow(0.135, 0.4)) / -std::log(0.135), 1) << offset;
    for (double dt : {0.016, 0.000002})
      EXPECT_NEAR(Glide(offset, 0.4, dt), paced, 0.5) << "from " << offset << " in frames of " << dt << " s";
  }
}
