// Pointer events from injected touches and mouse: what is hit, who is told,
// in what order, and on which frame.
#include "engine/ui/events/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/events/raycaster.h"
#include "engine/ui/graphics/mask.h"
#include "engine/ui/hit_filter.h"
#include "engine/ui/screen_point.h"
#include "ui_scene.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Feeds touches, mouse input and typed text into Input and checks what is hit, which handlers hear
// of it and in which frame. SetUp makes one overlay canvas; tests add boxes under it, step a
// frame, then inject input and step again. Recorders and small local handlers append to the
// fixture's shared log, so an expected list fixes both the receivers and their order across
// objects, and tests clear it between phases. The hit tests go through HitNames instead, which
// asks the Raycaster directly and sends no events.
class EventSystemTest : public uitest::UiSceneTest {
 protected:
  void SetUp() override {
    canvas = MakeCanvas()->sceneObject();
    Step();
  }
  // Keeps the order in which the raycast filled the list, so comparing names also checks which
  // object is on top. The front name is the topmost, and a miss gives an empty list.
  std::vector<std::string> HitNames(Vector2 p) {
    std::vector<RaycastHit> hits;
    Raycaster::RaycastAll(p, hits);
    std::vector<std::string> names;
    for (auto& h : hits) names.push_back(h.object->name);
    return names;
  }
  SceneObject* canvas = nullptr;
};

TEST_F(EventSystemTest, HitsTopMostFirstAcrossAndWithinCanvases) {
  SceneObject* back = MakeBox(canvas, "Back", 0, 0, 400, 400);
  MakeBox(back, "BackChild", 50, 50, 100, 100);
  MakeBox(canvas, "Front", 100, 100, 100, 100);  // a later sibling draws over the earlier one's children
  SceneObject* top = MakeCanvas("Top", 5)->sceneObject();
  MakeBox(top, "Popup", 120, 120, 50, 50);
  SceneObject* low = MakeCanvas("Low", -1)->sceneObject();
  MakeBox(low, "Under", 0, 0, 1000, 1000);
  Step();

  // (130, 130) lies in all five boxes. Canvases come by sorting order 5, 0, -1, whatever order
  // they were made in; within one canvas, what is drawn last comes first.
  EXPECT_EQ(HitNames({130, 130}), (std::vector<std::string>{"Popup", "Front", "BackChild", "Back", "Under"}));
  EXPECT_EQ(HitNames({60, 60}), (std::vector<std::string>{"BackChild", "Back", "Under"}));
  // Past the right edge of Under, which ends at x = 1000. The canvases themselves are no hits.
  EXPECT_EQ(HitNames({1500, 900}), std::vector<std::string>{});
  // The right and top edges are outside.
  EXPECT_EQ(HitNames({400, 10}), (std::vector<std::string>{"Under"}));
}

// The raycast's own containment test agrees with ScreenPoint's, through a
// camera and on a rotated, scaled rect, edges included.
TEST_F(EventSystemTest, HitsAgreeWithScreenPointThroughACameraAndRotation) {
  SceneObject* eye = SceneObject::Create("Eye");
  auto* camera = eye->AddComponent<Camera>();
  camera->orthographicSize = 3;
  eye->transform()->SetPosition({4, -2, -10});
  SceneObject* root = SceneObject::Create("World", true);
  auto* world = root->AddComponent<Canvas>();
  world->renderMode = Canvas::RenderMode::OnCamera;
  world->worldCamera = camera;
  world->UpdateLayout();
  SceneObject* box = MakeBox(root, "Box", 0, 0, 10, 10);
  // MakeBox places for an overlay canvas at scale 1, which this one is not, so anchors, pivot,
  // position and size are all set again here, around the canvas centre.
  box->uiRect()->SetAnchorMin({0.5f, 0.5f});
  box->uiRect()->SetAnchorMax({0.5f, 0.5f});
  box->uiRect()->SetPivot({0.5f, 0.5f});
  box->uiRect()->SetAnchoredPosition({100, 50});
  box->uiRect()->SetSizeDelta({400, 200});
  box->uiRect()->SetLocalRotation(Quaternion::Euler(0, 0, 30));
  box->uiRect()->SetLocalScale({1.5f, 1, 1});
  Step();
  int inside = 0;
  // A grid of 52 by 38 points over the whole screen, so many fall near the slanted edges, where
  // two containment tests would differ first.
  for (float x = 0; x <= 1920; x += 37)
    for (float y = 0; y <= 1080; y += 29) {
      const bool expected = ScreenPoint::RectangleContains(*box->uiRect(), {x, y}, camera);
      inside += expected;
      const auto names = HitNames({x, y});
      EXPECT_EQ(!names.empty() && names.front() == "Box", expected) << x << "," << y;
    }
  // Guards against an empty success: with the box off screen, both tests would agree on "outside"
  // at every point.
  EXPECT_GT(inside, 20);
}

// A filter that refuses hits right of x = 50 on its subtree.
class LeftHalfOnly : public Behaviour, public HitFilter {
 public:
  // The comparison is strict, so x = 50 itself is refused. The cases below probe at x = 70, which
  // an enabled filter turns down.
  bool AllowsHit(Vector2 p, const Camera*) const override { return p.x < 50; }
};

TEST_F(EventSystemTest, SkipsWhatCannotBeHit) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to this plain pointer. It runs once panel and box are in
    // place and before the frame is stepped.
    void (*setUp)(SceneObject* box, SceneObject* parent);
    bool hit;
  };
  const Case cases[] = {
      {"plain", [](SceneObject*, SceneObject*) {}, true},
      {"inactive", [](SceneObject* b, SceneObject*) { b->SetActive(false); }, false},
      {"inactive parent", [](SceneObject*, SceneObject* p) { p->SetActive(false); }, false},
      {"disabled graphic", [](SceneObject* b, SceneObject*) { b->GetComponent<Image>()->SetEnabled(false); }, false},
      {"not a target", [](SceneObject* b, SceneObject*) { b->GetComponent<Image>()->hitTarget = false; }, false},
      {"group blocks", [](SceneObject*, SceneObject* p) { p->AddComponent<CanvasGroup>()->blocksHits = false; }, false},
      {"group not interactable still hit",
       [](SceneObject*, SceneObject* p) { p->AddComponent<CanvasGroup>()->interactable = false; }, true},
      {"inner group ignores the blocking parent",
       [](SceneObject* b, SceneObject* p) {
         // This alone would hide the box, as in the "group blocks" row. The box's own group
         // overrides its parents, so the box can be hit again.
         p->AddComponent<CanvasGroup>()->blocksHits = false;
         b->AddComponent<CanvasGroup>()->overridesParents = true;
       },
       true},
      {"filter refuses", [](SceneObject*, SceneObject* p) { p->AddComponent<LeftHalfOnly>(); }, false},
      {"disabled filter", [](SceneObject*, SceneObject* p) { p->AddComponent<LeftHalfOnly>()->SetEnabled(false); },
       true},
  };
  for (const Case& c : cases) {
    // Built by hand and not with MakeBox, because an image on the panel would be hit at (70, 70)
    // too and the list would no longer be just "Box".
    SceneObject* panel = SceneObject::Create("Panel", true);
    panel->transform()->SetParent(canvas->transform(), false);
    Place(panel, canvas, 0, 0, 200, 200);
    SceneObject* box = MakeBox(panel, "Box", 60, 60, 50, 50);
    c.setUp(box, panel);
    Step();
    EXPECT_EQ(HitNames({70, 70}) == std::vector<std::string>{"Box"}, c.hit) << c.name;
    // The next row uses the same spot, so a panel left behind would add a second "Box" to its
    // hits.
    Object::DestroyImmediate(panel);
  }
}

// A viewport's mask hides what lies outside it from taps as well as from
// the eye: a row scrolled out of view cannot be clicked through the mask.
TEST_F(EventSystemTest, MasksHideWhatTheyClipFromTaps) {
  struct Case {
    const char* mask;
    bool enabled;
    Log outside;  // a tap on the row's part outside the viewport
  };
  for (const Case& c : {Case{"Mask", true, {}}, Case{"RectMask", true, {}},
                        Case{"Mask",
                             false,
                             {"Row:PointerEnter", "Row:PointerDown", "Row:InitialisePotentialDrag", "Row:PointerUp",
                              "Row:PointerClick", "Row:PointerExit"}}}) {
    SCOPED_TRACE(std::string(c.mask) + (c.enabled ? " on" : " off"));
    // The viewport spans y 100 to 300 and the row 250 to 350. The tap at y = 330 is on the row but
    // outside the viewport; the one at y = 260 is inside both.
    SceneObject* viewport = MakeBox(canvas, "Viewport", 100, 100, 200, 200);
    // The cast gives the conditional a common type, since Mask* and RectMask* do not convert to
    // each other.
    Behaviour* mask = std::string(c.mask) == "Mask" ? static_cast<Behaviour*>(viewport->AddComponent<Mask>())
                                                    : viewport->AddComponent<RectMask>();
    mask->SetEnabled(c.enabled);
    Record(MakeBox(viewport, "Row", 100, 250, 200, 100));  // half of it above the viewport
    Step();

    Tap({150, 330});
    EXPECT_EQ(log, c.outside);
    log.clear();
    Tap({150, 260});
    EXPECT_EQ(log, (Log{"Row:PointerEnter", "Row:PointerDown", "Row:InitialisePotentialDrag", "Row:PointerUp",
                        "Row:PointerClick", "Row:PointerExit"}));
    log.clear();
    Object::DestroyImmediate(viewport);
  }
}

TEST_F(EventSystemTest, ATapPressesReleasesAndClicksTheNearestHandlers) {
  SceneObject* panel = MakeBox(canvas, "Panel", 0, 0, 500, 500);
  SceneObject* icon = MakeBox(panel, "Icon", 100, 100, 50, 50);  // no handler of its own
  Record(panel);
  MakeBox(icon, "Label", 100, 100, 20, 20);
  Step();

  // (105, 105) is on Label, which has no handler, and neither has Icon, so the events climb to
  // Panel. Press and release are stepped apart, not with Tap, to check each frame's events by
  // themselves.
  Input::InjectTouchBegan(0, {105, 105});
  Step();
  EXPECT_EQ(log, (Log{"Panel:PointerEnter", "Panel:PointerDown", "Panel:InitialisePotentialDrag"}));
  log.clear();
  Input::InjectTouchEnded(0, {105, 105});
  Step();
  EXPECT_EQ(log, (Log{"Panel:PointerUp", "Panel:PointerClick", "Panel:PointerExit"}));
}

TEST_F(EventSystemTest, ReleasedElsewhereGivesNoClick) {
  Record(MakeBox(canvas, "A", 0, 0, 100, 100));
  Record(MakeBox(canvas, "B", 200, 0, 100, 100));
  Step();
  Input::InjectTouchBegan(0, {50, 50});
  Step();
  Input::InjectTouchMoved(0, {55, 50});  // under the threshold: no drag yet
  Step();
  Input::InjectTouchEnded(0, {250, 50});  // lifted over B
  Step();
  // The click is lost because the release is over another box. B hears nothing, not even an enter,
  // and the long jump that arrives with the release starts no drag.
  EXPECT_EQ(log, (Log{"A:PointerEnter", "A:PointerDown", "A:InitialisePotentialDrag", "A:PointerUp", "A:PointerExit"}));
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdAndDropsOnTheTarget) {
  Record(MakeBox(canvas, "Card", 0, 0, 100, 100));
  Record(MakeBox(canvas, "Slot", 500, 0, 100, 100));
  Step();
  Input::InjectTouchBegan(0, {50, 50});
  Step();
  Input::InjectTouchMoved(0, {59, 50});  // 9 px: still a press
  Step();
  EXPECT_EQ(log.back(), "Card:InitialisePotentialDrag");
  log.clear();
  // The threshold is inclusive: 60 - 50 = 10 is enough. BeginDrag and the first Drag come in the
  // same frame.
  Input::InjectTouchMoved(0, {60, 50});  // 10 px
  Step();
  EXPECT_EQ(log, (Log{"Card:BeginDrag", "Card:Drag"}));
  log.clear();
  // Enter and exit follow the finger while Drag stays with Card, where the drag began. On release
  // Slot gets the Drop before Card gets its EndDrag, and there is no click.
  Input::InjectTouchMoved(0, {550, 50});
  Step();
  Input::InjectTouchEnded(0, {550, 50});
  Step();
  EXPECT_EQ(log, (Log{"Card:PointerExit", "Slot:PointerEnter", "Card:Drag", "Card:PointerUp", "Slot:Drop",
                      "Card:EndDrag", "Slot:PointerExit"}));
}

TEST_F(EventSystemTest, DragThresholdScalesWithTheScreenDpi) {
  Reconfigure({"device.dpi=320"});
  auto* events = EventSystem::current();
  EXPECT_FLOAT_EQ(events->dragThresholdPixels(), 20);
  Record(MakeBox(canvas, "Card", 0, 0, 100, 100));
  Step();
  Input::InjectTouchBegan(0, {10, 10});
  Step();
  // 15 px, which would be a drag at the 10 px threshold of the test above, is still a press at 20
  // px. The move to x = 30 reaches it exactly.
  Input::InjectTouchMoved(0, {25, 10});
  Step();
  EXPECT_EQ(log.back(), "Card:InitialisePotentialDrag");
  Input::InjectTouchMoved(0, {30, 10});
  Step();
  EXPECT_EQ(log.back(), "Card:Drag");
}

// A drag handler above a click handler: dragging cancels the press.
TEST_F(EventSystemTest, DraggingTheParentCancelsTheChildsPress) {
  SceneObject* list = MakeBox(canvas, "List", 0, 0, 500, 500);
  SceneObject* item = MakeBox(list, "Item", 0, 0, 100, 100);
  // A Recorder would not do here: it also handles drags, so Item would take the drag itself and
  // List would never see it. Both local types write to the one log, which shows the order between
  // the two objects.
  struct ClickOnly : Behaviour, PointerClickHandler, PointerDownHandler, PointerUpHandler {
    explicit ClickOnly(Log* l) : log(l) {}
    void OnPointerClick(PointerEvent&) override { log->push_back("Item:PointerClick"); }
    void OnPointerDown(PointerEvent&) override { log->push_back("Item:PointerDown"); }
    void OnPointerUp(PointerEvent&) override { log->push_back("Item:PointerUp"); }
    Log* log;
  };
  struct DragOnly : Behaviour, DragHandler, BeginDragHandler, EndDragHandler {
    explicit DragOnly(Log* l) : log(l) {}
    void OnDrag(PointerEvent&) override { log->push_back("List:Drag"); }
    void OnBeginDrag(PointerEvent&) override { log->push_back("List:BeginDrag"); }
    void OnEndDrag(PointerEvent&) override { log->push_back("List:EndDrag"); }
    Log* log;
  };
  item->AddComponent<ClickOnly>(&log);
  list->AddComponent<DragOnly>(&log);
  Step();
  // Two moves of 20 px each, so the first already passes the threshold. Item gets its PointerUp as
  // soon as List begins the drag, and neither a second one nor a click when the finger lifts.
  Drag({50, 50}, {50, 90}, 2);
  EXPECT_EQ(log,
            (Log{"Item:PointerDown", "List:BeginDrag", "Item:PointerUp", "List:Drag", "List:Drag", "List:EndDrag"}));
}

TEST_F(EventSystemTest, QuickClicksCountUpOnTheEngineClock) {
  auto* rec = Record(MakeBox(canvas, "Button", 0, 0, 100, 100));
  Step();
  struct Case {
    float pause;  // before the press
    int count;
  };
  // Pauses of 0.1 and 0.2 carry the count on, while 0.31 starts it again at 1. Each row builds on
  // the one before, so their order matters.
  const Case cases[] = {{1.0f, 1}, {0.1f, 2}, {0.1f, 3}, {0.31f, 1}, {0.2f, 2}};
  for (const Case& c : cases) {
    clock().Advance(c.pause);
    Tap({50, 50});
    EXPECT_EQ(rec->lastClickCount, c.count) << "after " << c.pause;
  }
}

TEST_F(EventSystemTest, TouchesAtOnceAreSeparatePointers) {
  Record(MakeBox(canvas, "Left", 0, 0, 100, 100));
  Record(MakeBox(canvas, "Right", 500, 0, 100, 100));
  Step();
  // Changes for different fingers share a frame, while changes for one finger queue up. The log
  // shows all of finger 0's events before those of finger 1.
  Input::InjectTouchBegan(0, {50, 50});
  Input::InjectTouchBegan(1, {550, 50});
  Step();
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_EQ(Input::GetTouch(1).phase, TouchStage::Began);
  Input::InjectTouchEnded(1, {550, 50});
  Step();
  // Finger 0 had no change injected for this frame, so it is still down and reads as Stationary.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchStage::Stationary);
  Input::InjectTouchEnded(0, {50, 50});
  Step();
  // An ended touch is still listed in the frame it ends, so one more step is needed before the
  // count is 0.
  Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(log, (Log{"Left:PointerEnter", "Left:PointerDown", "Left:InitialisePotentialDrag", "Right:PointerEnter",
                      "Right:PointerDown", "Right:InitialisePotentialDrag", "Right:PointerUp", "Right:PointerClick",
                      "Right:PointerExit", "Left:PointerUp", "Left:PointerClick", "Left:PointerExit"}));
}

TEST_F(EventSystemTest, ThePointerEntersAndExitsAlongTheHierarchy) {
  SceneObject* panel = MakeBox(canvas, "Panel", 0, 0, 500, 500);
  SceneObject* a = MakeBox(panel, "A", 0, 0, 100, 100);
  MakeBox(panel, "B", 200, 0, 100, 100);
  Record(panel);
  Record(a);
  Record(panel->transform()->Find("B")->sceneObject());
  Step();
  Input::InjectMouseMove({50, 50});
  Step();
  // Enter runs from the innermost object outwards, and moving without a button sends no press
  // events.
  EXPECT_EQ(log, (Log{"A:PointerEnter", "Panel:PointerEnter"}));
  log.clear();
  Input::InjectMouseMove({250, 50});
  Step();
  EXPECT_EQ(log, (Log{"A:PointerExit", "B:PointerEnter"}));  // the panel stays entered
  log.clear();
  Input::InjectMouseMove({400, 400});
  Step();
  EXPECT_EQ(log, (Log{"B:PointerExit"}));
  log.clear();
  Input::InjectMouseMove({1500, 900});
  Step();
  EXPECT_EQ(log, (Log{"Panel:PointerExit"}));
  EXPECT_FALSE(EventSystem::current()->IsPointerOverObject());
}

TEST_F(EventSystemTest, MouseClicksScrollsAndSelects) {
  SceneObject* box = MakeBox(canvas, "Box", 0, 0, 100, 100);
  Record(box);
  Step();
  // Unlike a lifted finger, the mouse stays where it is after the release, so no PointerExit
  // follows the click and the scroll still lands on the box.
  MouseClick({10, 10});
  Input::InjectMouseScroll({0, -3});
  Step();
  EXPECT_EQ(log, (Log{"Box:PointerEnter", "Box:PointerDown", "Box:InitialisePotentialDrag", "Box:PointerUp",
                      "Box:PointerClick", "Box:Scroll"}));
  EXPECT_EQ(Input::mouseScrollDelta().y, -3);
  // A scroll lasts one frame: with nothing new injected, the delta is back to 0.
  Step();
  EXPECT_EQ(Input::mouseScrollDelta().y, 0);

  // Selection is sent to the object itself; pressing where no selectable
  // handler is takes it away.
  log.clear();
  EventSystem::current()->SetSelected(box);
  // Selecting the same object again sends nothing, hence a single Select in the log below.
  EventSystem::current()->SetSelected(box);
  MouseClick({1000, 1000});
  EXPECT_EQ(log, (Log{"Box:Select", "Box:PointerExit", "Box:Deselect"}));
  EXPECT_EQ(EventSystem::current()->selected(), nullptr);
}

TEST_F(EventSystemTest, AHandlerMayDestroyItsObjectMidDispatch) {
  SceneObject* parent = MakeBox(canvas, "Parent", 0, 0, 200, 200);
  SceneObject* box = MakeBox(parent, "Box", 0, 0, 100, 100);
  struct SelfDestruct : Behaviour, PointerDownHandler {
    void OnPointerDown(PointerEvent&) override { Object::DestroyImmediate(sceneObject()); }
  };
  box->AddComponent<SelfDestruct>();
  Record(box);  // after the destroyer: never reached
  Record(parent);
  Step();
  Tap({10, 10});
  Step();
  // Box gets no exit, release or click after it is gone, and its PointerDown does not pass on to
  // Parent. Parent still gets its exit when the finger lifts.
  EXPECT_EQ(log, (Log{"Box:PointerEnter", "Parent:PointerEnter", "Parent:PointerExit"}));
  EXPECT_EQ(parent->transform()->childCount(), 0);
}

TEST_F(EventSystemTest, AThrowingHandlerIsLoggedAndTheOthersRun) {
  SceneObject* box = MakeBox(canvas, "Box", 0, 0, 100, 100);
  struct Throws : Behaviour, PointerDownHandler {
    void OnPointerDown(PointerEvent&) override { throw std::runtime_error("broken"); }
  };
  box->AddComponent<Throws>();
  Record(box);
  Step();
  LogCapture capture;
  Tap({10, 10});
  EXPECT_TRUE(capture.Contains("event PointerDown on Box: broken"));
  // The Recorder sits on the same object as the throwing handler, so its click shows that the
  // exception ended neither the dispatch nor the press.
  EXPECT_NE(std::find(log.begin(), log.end(), "Box:PointerClick"), log.end());
}

TEST_F(EventSystemTest, InjectedChangesTakeOneFramePerFinger) {
  // All three changes are queued before any frame runs, and each step below hands out one of them,
  // so a fast tap is never lost within a frame.
  Input::InjectTouchBegan(3, {10, 10});
  Input::InjectTouchMoved(3, {20, 10});
  Input::InjectTouchEnded(3, {20, 10});
  std::vector<TouchStage> phases;
  for (int i = 0; i < 4; ++i) {
    Step();
    // With no touch left there is nothing to read at index 0, so Canceled marks "no touch" here.
    phases.push_back(Input::touchCount() ? Input::GetTouch(0).phase : TouchStage::Canceled);
  }
  EXPECT_EQ(phases, (std::vector<TouchStage>{TouchStage::Began, TouchStage::Moved, TouchStage::Ended,
                                             TouchStage::Canceled /* gone */}));
  Input::InjectMouseButton(0, true);
  Input::InjectMouseButton(0, false);
  Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  Step();
  // The release queued behind the press shows one frame later, when the button no longer counts as
  // held.
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
}

TEST_F(EventSystemTest, QuickTapsAtOnePlaceCountUp) {
  Tap({10, 10});
  // This count belongs to the touch itself and is known when it begins, with no box under it. The
  // second tap is 2 px away and counts on; the third comes after the same pause but 288 px away
  // and starts again at 1.
  clock().Advance(0.2);
  Input::InjectTouchBegan(0, {12, 10});
  Step();
  EXPECT_EQ(Input::GetTouch(0).tapCount, 2);
  Input::InjectTouchEnded(0, {12, 10});
  Step();
  clock().Advance(0.2);
  Input::InjectTouchBegan(0, {300, 10});  // elsewhere
  Step();
  EXPECT_EQ(Input::GetTouch(0).tapCount, 1);
}

TEST_F(EventSystemTest, TypedTextShowsForOneFrame) {
  Input::InjectText("h\xC3\xA9");
  Input::InjectText("\b\n");
  // Injected text is not visible until the next step. Both injections then arrive joined in order,
  // with the backspace and newline left in as characters.
  EXPECT_EQ(Input::inputString(), "");
  Step();
  EXPECT_EQ(Input::inputString(), "h\xC3\xA9\b\n");
  Step();
  EXPECT_EQ(Input::inputString(), "");
}

}  // namespace
