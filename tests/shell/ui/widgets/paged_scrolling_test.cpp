// Paged scrolling as a player drags the strip and taps its buttons, on the
// engine's manual clock: the pages a list gives, the page a biased drag
// end picks, the glide, the snap points of ScrollPage and its end reports.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ui/controls/button.h"
#include "paged_strip_fixture.h"
#include "shell/ui/widgets/my_scroll_rect_helper.h"
#include "shell/ui/widgets/scroll_page.h"

using namespace engine;

namespace pagedtest {
namespace {

// Checks two paging components on the same horizontal strip: MyScrollRectHelper, whose pages come
// from the children of a list, and ScrollPage, whose snap points come from two counts. Each test
// sets its component up with LoopRectInit or InitComponent, then drags, clicks or calls it from
// Lua and steps the clock while the view glides. Results are read from the component, from the
// strip's normalized position and from Lua tables that the script callbacks fill. Cases in one
// table share a strip, so each case first brings it back to a known state.
std::string Joined(const std::vector<float>& values) {
  std::string out;
  for (float v : values) {
    char buf[32];
    // Four significant digits keep the expected strings short: 1/3 prints as 0.3333 and 4/3 as
    // 1.333. The comma is left out while the string is still empty.
    std::snprintf(buf, sizeof buf, "%s%.4g", out.empty() ? "" : ",", v);
    out += buf;
  }
  return out;
}

class PageHelperTest : public PagedStripTest {
 protected:
  // The buttons hang on the canvas rather than the strip, so they outlive it when a script
  // destroys the strip. The Lua callback stores the page index at the moment of the change, which
  // lets a test see both the order and the number of calls.
  PageHelperTest() {
    list = SceneObject::Create("List", true);
    list->transform()->SetParent(content, false);
    helper = strip->AddComponent<shell::MyScrollRectHelper>();
    helper->listItem = list;
    next = MakeBox(canvas, "Next", 600, 100, 100, 50)->AddComponent<Button>();
    pre = MakeBox(canvas, "Pre", 750, 100, 100, 50)->AddComponent<Button>();
    helper->nextPage = next;
    helper->prePage = pre;
    Run(R"(
      helper = SceneObject.Find("Strip"):GetComponent("MyScrollRectHelper")
      changes = {}
      helper.onValueChanged = function() table.insert(changes, helper:GetNowIndex()) end
      function joined() return table.concat(changes, ",") end
    )");
  }
  void AddChildren(int n) {
    for (int i = 0; i < n; ++i) {
      SceneObject* item = SceneObject::Create("Item" + std::to_string(i), true);
      item->transform()->SetParent(list->transform(), false);
    }
  }
  // The page numbers onValueChanged saw, "1,2".
  std::string Changes() {
    // A call that returns nothing reads as an empty string, the same as a table with no entries.
    auto v = state().CallFunction("joined");
    return v.empty() ? "" : v[0].string();
  }
  // The glide halves the remaining way in each 0.1 s frame, so 40 frames leave practically nothing
  // of it.
  void Settle() {
    for (int i = 0; i < 40; ++i) Step(0.1f);
  }

  SceneObject* list = nullptr;
  shell::MyScrollRectHelper* helper = nullptr;
  Button* next = nullptr;
  Button* pre = nullptr;
};

TEST_F(PageHelperTest, TheListsChildrenGiveThePages) {
  // The number of pages is children divided by pageCount in whole numbers, and the log gives that
  // number less one: 6 / 2 = 3 pages, index 2, points half a unit apart. With 3 children and 5 to
  // a page the division gives 0, so the log says -1, yet one page at 0 remains.
  struct Case {
    int children, pageCount;
    const char* pages;
    const char* pageIndexLog;
  } cases[] = {
      {5, 1, "0,0.25,0.5,0.75,1", "pageIndex--4"},
      {6, 2, "0,0.5,1", "pageIndex--2"},
      {1, 1, "0", "pageIndex--0"},
      {0, 1, "0", "pageIndex---1"},
      {3, 5, "0", "pageIndex---1"},
      {4, 0, "0,0.3333,0.6667,1", "pageIndex--3"},  // 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.children);
    // The frame after Clear lets the old children go before new ones are added, otherwise they
    // would be counted too. In the first case Clear also runs on a helper that was not yet set up.
    helper->Clear();
    Step();
    AddChildren(c.children);
    helper->pageCount = c.pageCount;
    log.Clear();
    helper->LoopRectInit();
    EXPECT_EQ(Joined(helper->listPageValue()), c.pages);
    ASSERT_EQ(log.entries().size(), 2u);
    EXPECT_EQ(log.entries()[0].text, "listItem.transform.childCoun--" + std::to_string(c.children));
    EXPECT_EQ(log.entries()[1].text, c.pageIndexLog);
  }
}

// The position at release is pushed on by 0.15 in the drag's direction, and the page nearest to
// the result wins. Five pages lie 0.25 apart: from page 0 a drag of 0.05 gives 0.05 + 0.15 = 0.2,
// nearest to 0.25, so page 1. From page 1 a drag of -0.05 gives 0.2 - 0.15 = 0.05, so page 0.
TEST_F(PageHelperTest, ADragEndBiasedInItsDirectionPicksThePage) {
  AddChildren(5);
  helper->LoopRectInit();
  struct Case {
    int fromPage;
    float by;
    float endDragPos;
    // A float, so that page / 4 below is not a whole-number division.
    float page;
  } cases[] = {
      {0, 0.05f, 0.2f, 1},                                               // a short flick turns the page
      {1, -0.05f, 0.05f, 0},                                             // and back
      {1, 0.05f, 0.45f, 2},  {2, 0.02f, 0.67f, 3}, {4, 0.05f, 1.2f, 4},  // past the end: the last page
      {0, -0.05f, -0.2f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fromPage << " by " << c.by);
    // Four steps left reach page 0 from whichever of the five pages the last case ended on. The
    // view must then settle, because endDragPos builds on the real position and not on the target.
    Run("for i = 1, 4 do helper:BtnLeftGo() end; for i = 1, " + std::to_string(c.fromPage) +
        " do helper:BtnRightGo() end");
    Settle();
    DragPositionBy(c.by);
    EXPECT_NEAR(helper->endDragPos(), c.endDragPos, 1e-3);
    EXPECT_EQ(helper->GetNowIndex(), c.page);
    EXPECT_FLOAT_EQ(helper->targetPos(), c.page / 4);
  }
}

TEST_F(PageHelperTest, TheViewGlidesToThePageAndTheScriptHearsOfTheChange) {
  AddChildren(5);
  helper->LoopRectInit();
  DragPositionBy(0.05f);
  EXPECT_EQ(Changes(), "1");  // the frame that ended the drag
  // Each frame covers frame time x speed of the rest of the way: half at 0.1 s and 5.
  for (int i = 0; i < 3; ++i) {
    // Measured afresh in each frame, so the check doesn't depend on how far the view had already
    // glided when the drag ended.
    const float before = Position();
    Step(0.1f);
    EXPECT_NEAR(0.25f - Position(), (0.25f - before) * 0.5f, 1e-4);
  }
  Settle();
  EXPECT_NEAR(Position(), 0.25f, 1e-3);
  EXPECT_EQ(Changes(), "1");  // once per change
}

TEST_F(PageHelperTest, ButtonsStepOnePageAndStopAtTheEnds) {
  AddChildren(3);
  helper->LoopRectInit();
  helper->LoopRectInit();  // again: each button keeps one listener
  const Vector2 nextAt = Centre(600, 100, 100, 50), preAt = Centre(750, 100, 100, 50);
  // Already on the first page, so this click must neither move the index nor report a change. The
  // same holds for the third click on Next, which is why only 1 and 2 are recorded.
  Click(preAt);
  EXPECT_EQ(helper->GetNowIndex(), 0);
  Click(nextAt);
  EXPECT_EQ(helper->GetNowIndex(), 1);
  Click(nextAt);
  Click(nextAt);
  EXPECT_EQ(helper->GetNowIndex(), 2);
  Settle();
  EXPECT_NEAR(Position(), 1, 1e-3);
  EXPECT_EQ(Changes(), "1,2");
  EXPECT_EQ(next->onClick.listenerCount(), 1);
  EXPECT_EQ(pre->onClick.listenerCount(), 1);
}

TEST_F(PageHelperTest, OnePageLeavesTheButtonsAlone) {
  AddChildren(1);
  int mine = 0;
  // Added before the set-up, so the count shows that LoopRectInit keeps a foreign listener when
  // there is just one page.
  next->onClick.AddListener([&] { ++mine; });
  helper->LoopRectInit();
  Click(Centre(600, 100, 100, 50));
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(helper->GetNowIndex(), 0);
}

TEST_F(PageHelperTest, NothingGlidesBeforeTheSetUp) {
  AddChildren(5);
  DragPositionBy(0.05f);
  Settle();
  EXPECT_NEAR(Position(), 0.05f, 1e-4);
  EXPECT_FALSE(helper->isInit());
}

TEST_F(PageHelperTest, ClearEmptiesTheListAndItsPages) {
  AddChildren(5);
  helper->LoopRectInit();
  // Moves to page 1 first, so that the index of 0 after Clear is a real return and not the
  // starting value.
  Click(Centre(600, 100, 100, 50));
  Run("helper:Clear()");
  Step();
  EXPECT_EQ(list->transform()->childCount(), 0);
  EXPECT_TRUE(list->activeSelf());
  EXPECT_EQ(Joined(helper->listPageValue()), "0");
  // The old pages are gone: the buttons stay on the one left.
  Click(Centre(600, 100, 100, 50));
  EXPECT_EQ(helper->GetNowIndex(), 0);
  AddChildren(2);
  Run("helper:LoopRectInit()");
  EXPECT_EQ(Joined(helper->listPageValue()), "0,1");
}

// The callback runs inside the helper's own work, so the helper must not touch its members once it
// returns. Afterwards the fixture's strip and helper pointers are dead, and the test looks the
// strip up by name instead.
TEST_F(PageHelperTest, AScriptThatDestroysTheStripOnAPageChangeEndsThere) {
  AddChildren(5);
  helper->LoopRectInit();
  Run(R"(helper.onValueChanged = function() Object.DestroyImmediate(SceneObject.Find("Strip")) end)");
  DragPositionBy(0.05f);
  EXPECT_EQ(SceneObject::Find("Strip"), nullptr);
  Step(0.1f);
  Click(Centre(600, 100, 100, 50));  // the button's listener finds no helper
}

class ScrollPageTest : public PagedStripTest {
 protected:
  ScrollPageTest() {
    page = strip->AddComponent<shell::ScrollPage>();
    Run(R"(
      page = SceneObject.Find("Strip"):GetComponent("ScrollPage")
      seen = {}
      function joined() return table.concat(seen, ",") end
    )");
  }
  std::string Seen() {
    auto v = state().CallFunction("joined");
    return v.empty() ? "" : v[0].string();
  }
  // Stops as soon as the glide ends, with 200 frames as a limit so that a glide that never ends
  // fails a check instead of hanging. It reads page, so it can't be used once the strip is
  // destroyed.
  void Settle() {
    for (int i = 0; i < 200 && page->lerping(); ++i) Step(0.1f);
  }
  shell::ScrollPage* page = nullptr;
};

TEST_F(ScrollPageTest, TheItemsGiveTheSnapPoints) {
  // The step is 1 / (count - display), or 1 when that difference is not positive, and point i lies
  // at i times the step. For 5 items with 2 shown it is 1/3, and the fifth point is 4/3. When
  // everything fits, the points are all 0; a count of zero or less gives none.
  struct Case {
    int count, display;
    float step;
    const char* points;
  } cases[] = {
      {5, 2, 1.f / 3, "0,0.3333,0.6667,1,1.333"},  // past the last full page: beyond 1
      {2, 1, 1, "0,1"},
      {1, 1, 1, "0"},
      {0, 0, 1, ""},
      {-2, 0, 1, ""},
      {3, 3, 1, "0,0,0"},  // all visible at once: one page
      {4, 6, 1, "0,0,0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " of " << c.display);
    // Inertia and position are set to other values first, so the checks below prove that
    // InitComponent resets them.
    scroll->inertia = true;
    scroll->SetHorizontalNormalizedPosition(0.5f);
    page->InitComponent(c.count, c.display);
    EXPECT_FLOAT_EQ(page->stepLength(), c.step);
    EXPECT_EQ(Joined(page->pagingPoints()), c.points);
    EXPECT_FALSE(scroll->inertia);
    EXPECT_NEAR(Position(), 0, 1e-4);
    EXPECT_EQ(page->currentPointIndex(), 0);
  }
}

// With points 1/3 apart, half a step is about 0.167. Letting go at 1.2 is 0.2 past the end, so the
// out-of-range callback fires and the view stays there; at 1.1 it is only 0.1 past and glides back
// to point 3. Without that callback the drag ends at the last full page as usual. A drag that ends
// on the current point reports nothing.
TEST_F(ScrollPageTest, ADragEndSnapsToTheNearestPointOrReportsAnEnd) {
  struct Case {
    const char* name;
    float by;
    const char* callbacks;  // Lua: which of the three are set
    const char* seen;
    float rest;  // where the view comes to rest
  } cases[] = {
      {"near the last full page", 0.9f, "end", "end 3", 1},
      {"near the second", 0.3f, "end", "end 1", 1.f / 3},
      {"let go past the right end", 1.2f, "end,front,behind", "behind", 1.2f},
      {"past the right end, nobody told", 1.2f, "end,front", "end 3", 1},
      {"less than half a step past the right end", 1.1f, "end,front,behind", "end 3", 1},
      {"let go past the left end", -0.2f, "end,front,behind", "front", -0.2f},
      {"less than half a step past the left end", -0.1f, "end,front,behind", "", 0},  // still point 0
      {"no end function", 0.9f, "", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->InitComponent(5, 2);
    // The trailing "or nil" clears a callback left by the case before.
    Run(std::string("seen = {}; local set = '") + c.callbacks + R"('
      page.onDragEndDel = set:find('end') and function(i) table.insert(seen, 'end ' .. i) end or nil
      page.onOutFrontDel = set:find('front') and function() table.insert(seen, 'front') end or nil
      page.onOutBehandDel = set:find('behind') and function() table.insert(seen, 'behind') end or nil
    )");
    DragPositionBy(c.by);
    Settle();
    EXPECT_EQ(Seen(), c.seen);
    EXPECT_NEAR(Position(), c.rest, 2e-3);
  }
}

TEST_F(ScrollPageTest, TheGlideCoversATenthOfTheWayEachFrameAndStopsNearThePoint) {
  page->InitComponent(5, 2);
  DragPositionBy(0.3f);  // to point 1
  for (int i = 0; i < 3; ++i) {
    const float before = Position();
    Step(0.1f);
    EXPECT_NEAR(1.f / 3 - Position(), (1.f / 3 - before) * 0.9f, 1e-4);
  }
  Settle();
  EXPECT_FALSE(page->lerping());
  // The glide may stop a little short of its point, so a bound is checked here and not equality.
  EXPECT_LE(std::fabs(Position() - 1.f / 3), 0.0011f);
}

TEST_F(ScrollPageTest, TheDragIsSeenAndTheStartPointTaken) {
  page->InitComponent(5, 2);
  // Two thirds is exactly point 2, the start index expected below. The touches are injected one by
  // one because IsDrag has to be read while the finger is still down.
  scroll->SetHorizontalNormalizedPosition(2.f / 3);
  Step(0.1f);
  Input::InjectTouchBegan(0, kCentre);
  Step(0.1f);
  Input::InjectTouchMoved(0, {kCentre.x - 60, kCentre.y});
  Step(0.1f);
  Run("assert(page.IsDrag)");
  EXPECT_EQ(page->startPointIndex(), 2);
  Input::InjectTouchEnded(0, {kCentre.x - 60, kCentre.y});
  Step(0.1f);
  Run("assert(not page.IsDrag)");
}

TEST_F(ScrollPageTest, MoveScrollByIndexGlidesWithoutACallback) {
  page->InitComponent(5, 2);
  Run("page.onDragEndDel = function(i) table.insert(seen, 'end ' .. i) end");
  Run("page:MoveScrollByIndex(0)");  // the current one
  EXPECT_FALSE(page->lerping());
  // Five points have indices 0 to 4, so 5 and -1 lie just outside on either side and must be
  // ignored.
  Run("page:MoveScrollByIndex(5); page:MoveScrollByIndex(-1)");  // outside the points
  EXPECT_FALSE(page->lerping());
  Run("page:MoveScrollByIndex(2)");
  Settle();
  EXPECT_NEAR(Position(), 2.f / 3, 2e-3);
  EXPECT_EQ(page->currentPointIndex(), 2);
  EXPECT_EQ(Seen(), "");
  // A drag ending at the point moved to is no change.
  DragPositionBy(0.01f);
  EXPECT_EQ(Seen(), "");
}

// Before InitComponent there are no points, so the search reports false and -1. At 1.3 the nearest
// point would be index 4 at 1.333, but the search ends at index 3, the last full page. With all
// points at 0 the first one is returned.
TEST_F(ScrollPageTest, ScriptsFindTheNearestPoint) {
  Run(R"(
    local found, index = page:TryGetSiblingPointIndex(0.5)
    assert(found == false and index == -1)
    page:InitComponent(5, 2)
    found, index = page:TryGetSiblingPointIndex(0.5)  -- a tie: the lower point
    assert(found and index == 1, tostring(index))
    found, index = page:TryGetSiblingPointIndex(1.3)  -- no further than the last full page
    assert(found and index == 3, tostring(index))
    page:InitComponent(4, 6)
    found, index = page:TryGetSiblingPointIndex(0.7)
    assert(found and index == 0, tostring(index))
  )");
}

TEST_F(ScrollPageTest, AnEndFunctionThatDestroysTheStripEndsTheDrag) {
  page->InitComponent(5, 2);
  Run(R"(page.onDragEndDel = function(i) Object.DestroyImmediate(SceneObject.Find("Strip")) end)");
  DragPositionBy(0.3f);
  EXPECT_EQ(SceneObject::Find("Strip"), nullptr);
  // One plain frame, to show that nothing still runs for the destroyed strip.
  Step(0.1f);
}

}  // namespace
}  // namespace pagedtest
