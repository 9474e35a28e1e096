// Two fingers on the zoomable view and drags on a drag panel, injected as
// touches on the manual clock: the scale and the point kept under the
// fingers, the limits, the hand-over to one finger, and what the panel's
// script functions receive.
#include <cmath>
#include <string>

#include "../script_bound_fixture.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/events/input.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"
#include "shell/ui/widgets/drag_panel.h"
#include "shell/ui/widgets/scroll_rect_scale.h"

using namespace engine;

namespace {

// A 400x400 view "Picture" at (100, 100) with a 400x400 content "Photo"
// centred on it (pivot in the middle): the content's centre is at (300, 300)
// on the screen. Unrestricted, without inertia: nothing moves but the hands.
class PinchZoomTest : public scriptbound::ScriptBoundTest {
 protected:
  PinchZoomTest() {
    SceneObject* picture = MakeBox(canvas, "Picture", 100, 100, 400, 400);
    view = picture->AddComponent<shell::ScrollRectScale>();
    view->movementType = ScrollView::MovementType::Unrestricted;
    view->inertia = false;
    SceneObject* go = SceneObject::Create("Photo", true);
    go->transform()->SetParent(picture->transform(), false);
    content = go->uiRect();
    content->SetAnchorMin({0.5f, 0.5f});
    content->SetAnchorMax({0.5f, 0.5f});
    content->SetSizeDelta({400, 400});
    go->AddComponent<Image>()->hitTarget = false;
    view->content = content;
    Step();
  }
  // Two fingers down at a and b (one frame), then moved to c and d (one frame).
  void Press(Vector2 a, Vector2 b) {
    Input::InjectTouchBegan(0, a);
    Input::InjectTouchBegan(1, b);
    Step();
  }
  void Move(Vector2 a, Vector2 b) {
    Input::InjectTouchMoved(0, a);
    Input::InjectTouchMoved(1, b);
    Step();
  }
  void Lift(Vector2 a, Vector2 b) {
    Input::InjectTouchEnded(0, a);
    Input::InjectTouchEnded(1, b);
    Step();
  }
  // Where the content point `local` (from its pivot) is on the screen.
  Vector2 ScreenOf(Vector2 local) const {
    const Vector3 w = content->TransformPoint({local.x, local.y, 0});
    return {w.x, w.y};
  }
  Vector2 Scale() const { return {content->localScale().x, content->localScale().y}; }

  shell::ScrollRectScale* view = nullptr;
  UiRect* content = nullptr;
};

void ExpectNear(Vector2 a, Vector2 b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(PinchZoomTest, SpreadingScalesAboutThePointBetweenTheFingers) {
  struct Case {
    const char* name;
    float startScale;
    float from, to;  // finger distances
    float scale;
  } cases[] = {
      {"spread 100 to 150 at 1", 1, 100, 150, 1.5f},      {"pinch 150 to 100 at 1.5", 1.5f, 150, 100, 1},
      {"spread 100 to 150 at 0.8", 0.8f, 100, 150, 1.2f}, {"spread past the maximum", 1.5f, 100, 200, 2},
      {"pinch past the minimum", 0.8f, 100, 25, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    content->SetLocalScale({c.startScale, c.startScale, 1});
    content->SetAnchoredPosition({0, 0});
    const Vector2 middle{350, 320};
    Vector2 under;  // the content point between the fingers
    ASSERT_TRUE(ScreenPoint::ToLocalPointInRectangle(*content, middle, nullptr, &under));
    Press({middle.x - c.from / 2, middle.y}, {middle.x + c.from / 2, middle.y});
    Move({middle.x - c.to / 2, middle.y}, {middle.x + c.to / 2, middle.y});
    ExpectNear(Scale(), {c.scale, c.scale});
    ExpectNear(ScreenOf(under), middle);
    EXPECT_FLOAT_EQ(view->previousScale(), c.scale);
    Lift({middle.x - c.to / 2, middle.y}, {middle.x + c.to / 2, middle.y});
  }
}

TEST_F(PinchZoomTest, AtALimitTheContentStays) {
  content->SetLocalScale({0.5f, 0.5f, 1});
  Step();
  Press({300, 300}, {400, 300});
  Move({320, 300}, {380, 300});  // further in, at the minimum
  ExpectNear(Scale(), {0.5f, 0.5f});
  ExpectNear(content->anchoredPosition(), {0, 0});
}

TEST_F(PinchZoomTest, AStepGivingTheLastScaleChangesNothing) {
  Press({250, 300}, {350, 300});
  Move({225, 300}, {375, 300});  // 1.5
  const Vector2 at = content->anchoredPosition();
  Move({200, 250}, {350, 250});  // both fingers moved, the same distance apart
  ExpectNear(Scale(), {1.5f, 1.5f});
  ExpectNear(content->anchoredPosition(), at);
}

TEST_F(PinchZoomTest, FingersAtOnePointGiveNoFactorOnlyTheirPositions) {
  Press({300, 300}, {300, 300});
  Move({280, 300}, {320, 300});  // the previous distance was 0: skipped
  ExpectNear(Scale(), {1, 1});
  Move({260, 300}, {340, 300});  // 40 to 80 apart
  ExpectNear(Scale(), {2, 2});
}

TEST_F(PinchZoomTest, TheStepsAreLoggedInTheEnginesVectorForm) {
  Press({250.5f, 300}, {350, 300.25f});
  EXPECT_TRUE(log.Contains("**previousTouchPosition1 = (250.50, 300.00)")) << luatest::Joined(log);
  EXPECT_TRUE(log.Contains("**previousTouchPosition2 = " + ToString(Vector2{350, 300.25f})));
  EXPECT_FALSE(log.Contains("**curPosition1 = (250.50, 300.00)"));  // nothing moved yet
  Move({225, 300}, {375, 300});
  EXPECT_TRUE(log.Contains("**curPosition1 = (225.00, 300.00)"));
  EXPECT_TRUE(log.Contains("**curPosition2 = (375.00, 300.00)"));
}

TEST_F(PinchZoomTest, TwoFingersDoNotScrollAndThreeNeitherScrollNorScale) {
  Finish(Gestures::Current()->TwoFingerDrag({300, 300}, {200, 250}, 100, 0.3));
  ExpectNear(content->anchoredPosition(), {0, 0});
  ExpectNear(Scale(), {1, 1});
  Input::InjectTouchBegan(0, {250, 300});
  Input::InjectTouchBegan(1, {350, 300});
  Input::InjectTouchBegan(2, {300, 350});
  Step();
  for (int i = 1; i <= 4; ++i) {
    const float d = 20.f * static_cast<float>(i);
    Input::InjectTouchMoved(0, {250 - d, 300});
    Input::InjectTouchMoved(1, {350 + d, 300});
    Input::InjectTouchMoved(2, {300, 350 + d});
    Step();
  }
  ExpectNear(content->anchoredPosition(), {0, 0});
  ExpectNear(Scale(), {1, 1});
}

TEST_F(PinchZoomTest, ThePinchGestureScalesByTheRatioOfTheDistances) {
  Finish(Gestures::Current()->Pinch({300, 300}, 100, 150, 0.2));
  ExpectNear(Scale(), {1.5f, 1.5f});
  ExpectNear(ScreenOf({0, 0}), {300, 300});
}

// The finger left down scrolls from where it is: its first move after the
// lift starts the drag afresh, the next moves the content by as much.
TEST_F(PinchZoomTest, LiftingOneFingerHandsTheScrollingToTheOtherWithoutAJump) {
  for (int lifted = 0; lifted < 2; ++lifted) {
    SCOPED_TRACE(lifted);
    content->SetLocalScale({1, 1, 1});
    content->SetAnchoredPosition({0, 0});
    Step();
    Vector2 f[2] = {{250, 300}, {350, 300}};
    Press(f[0], f[1]);
    for (int i = 0; i < 3; ++i) {  // spread and wander together
      f[0] = f[0] + Vector2{-10, 20};
      f[1] = f[1] + Vector2{30, 20};
      Move(f[0], f[1]);
    }
    EXPECT_EQ(view->touchNum(), 2);
    const Vector2 zoomed = content->anchoredPosition();
    Input::InjectTouchEnded(lifted, f[lifted]);
    Step();
    const int kept = 1 - lifted;
    f[kept] = f[kept] + Vector2{15, 5};
    Input::InjectTouchMoved(kept, f[kept]);
    Step();
    ExpectNear(content->anchoredPosition(), zoomed);
    EXPECT_EQ(view->touchNum(), 1);
    f[kept] = f[kept] + Vector2{40, -30};
    Input::InjectTouchMoved(kept, f[kept]);
    Step();
    ExpectNear(content->anchoredPosition(), zoomed + Vector2{40, -30});
    Input::InjectTouchEnded(kept, f[kept]);
    Step();
    EXPECT_FALSE(view->dragging());
  }
}

TEST_F(PinchZoomTest, OneFingerScrollsAsTheScrollViewDoes) {
  Input::InjectTouchBegan(0, {300, 300});
  Step();
  Input::InjectTouchMoved(0, {330, 300});  // begins the drag
  Step();
  Input::InjectTouchMoved(0, {360, 280});
  Step();
  ExpectNear(content->anchoredPosition(), {30, -20});
  Input::InjectTouchEnded(0, {360, 280});
  Step();
}

TEST_F(PinchZoomTest, ScriptsSeeTheLimitsAndTheState) {
  Run(R"(
    local v = SceneObject.Find("Picture"):GetComponent("ScrollRectScale")
    assert(v.minScale == 0.5 and v.maxScale == 2 and v.use == true and math.abs(v.zoomSpeed - 0.9) < 1e-6)
    assert(v.previousScale == -1 and v.touchNum == 0)
    assert(v.horizontal and v.vertical)  -- the scroll view's own settings stay
    v.maxScale = 3
  )");
  Press({250, 300}, {350, 300});
  Move({150, 300}, {450, 300});
  ExpectNear(Scale(), {3, 3});
  Run(R"(assert(SceneObject.Find("Picture"):GetComponent("ScrollRectScale").targetRect ~= nil))");
}

// A panel "Card" with a child "Grip" (an image without handlers).
class DragPanelTest : public scriptbound::ScriptBoundTest {
 protected:
  DragPanelTest() {
    SceneObject* card = MakeBox(canvas, "Card", 100, 100, 300, 300);
    MakeBox(card, "Grip", 100, 100, 100, 100);
    card->AddComponent<shell::DragPanel>();
    Step();
    Run(R"(
      panel = SceneObject.Find("Card"):GetComponent("DragPanel")
      seen = {}
      function joined() return table.concat(seen, "|") end
      local function v(p) return string.format("%g,%g", p.x, p.y) end
      function setAll()
        panel.onBeginDragDel = function(go, p) table.insert(seen, "begin " .. go.name .. " " .. v(p)) end
        panel.onDragDel = function(d) table.insert(seen, "drag " .. v(d)) end
        panel.onDragEndDel = function(d) table.insert(seen, "end " .. v(d)) end
      end
    )");
  }
  std::string Seen() {
    auto v = state().CallFunction("joined");
    return v.empty() ? "" : v[0].string();
  }
  // A finger from (150, 150) over three moves, lifted 5 px further.
  void DragIt() {
    Input::InjectTouchBegan(0, {150, 150});
    Step();
    Input::InjectTouchMoved(0, {170, 150});
    Step();
    Input::InjectTouchMoved(0, {180, 160});
    Step();
    Input::InjectTouchMoved(0, {180, 190});
    Step();
    Input::InjectTouchEnded(0, {185, 190});
    Step();
  }
};

TEST_F(DragPanelTest, TheScriptFunctionsGetThePressedObjectThePositionAndTheMoves) {
  struct Case {
    const char* setup;
    const char* seen;
  } cases[] = {
      {"setAll()", "begin Grip 170,150|drag 20,0|drag 10,10|drag 0,30|end 5,0"},
      {"setAll(); panel.onDragDel = nil", "begin Grip 170,150|end 5,0"},
      {"setAll(); panel.onBeginDragDel = nil; panel.onDragEndDel = nil", "drag 20,0|drag 10,10|drag 0,30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    Run(std::string("seen = {}; panel.onBeginDragDel = nil; panel.onDragDel = nil; panel.onDragEndDel = nil; ") +
        c.setup);
    DragIt();
    EXPECT_EQ(Seen(), c.seen);
  }
}

TEST_F(DragPanelTest, TheObjectThatTookThePressIsTheOneHandedOver) {
  SceneObject::Find("Card")->AddComponent<Button>();  // takes the press for its child
  Run("setAll()");
  DragIt();
  EXPECT_EQ(Seen(), "begin Card 170,150|drag 20,0|drag 10,10|drag 0,30|end 5,0");
}

TEST_F(DragPanelTest, AFunctionThatDestroysThePanelEndsTheDrag) {
  Run(R"(
    setAll()
    panel.onDragDel = function(d)
      table.insert(seen, "drag")
      Object.DestroyImmediate(SceneObject.Find("Card"))
    end
  )");
  DragIt();
  EXPECT_EQ(Seen(), "begin Grip 170,150|drag");
  EXPECT_EQ(SceneObject::Find("Card"), nullptr);
}

}  // namespace
