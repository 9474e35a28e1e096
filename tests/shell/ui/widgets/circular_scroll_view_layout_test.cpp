// Set-up and layout of the recycling list: the template measured and
// pooled, anchors normalized, cells placed by index, objects only for the
// cells in range, and what a second ShowList keeps.
#include <gtest/gtest.h>

#include "circular_list_fixture.h"
#include "engine/templates/component_registry.h"

namespace {

using circulartest::Direction;
using engine::Vector2;
using engine::Vector3;

// Each test starts from the fixture's list with Init not yet run. Fills() reports 1-based indices
// and empties its record on each call, so a bare call discards what came before; Held(),
// cellInfos() and the object names count from 0.
class CircularLayoutTest : public circulartest::CircularListTest {};

TEST_F(CircularLayoutTest, SetUpMeasuresAndPoolsTheTemplateAndTakesOverTheValueChangedEvent) {
  engine::SceneObject* other = engine::SceneObject::Create("Other", true);
  ASSERT_TRUE(engine::AddPersistentListener(scroll->onValueChanged, other, "SetActive", engine::FieldValue::Of(true)));
  int earlier = 0;
  scroll->onValueChanged.AddListener([&](Vector2) { ++earlier; });
  Prepare(Direction::Vertical);

  EXPECT_EQ(view->cellSize(), (Vector2{circulartest::kCellW, circulartest::kCellH}));
  EXPECT_EQ(view->planeSize(), (Vector2{400, 500}));
  EXPECT_EQ(view->contentSize(), (Vector2{400, 500}));
  // The template itself becomes the first pooled object, switched off until a cell takes it. That
  // is why the object counts in the later tests include it.
  ASSERT_EQ(view->pool().size(), 1u);
  EXPECT_EQ(view->pool()[0].Get(), cell);
  EXPECT_FALSE(cell->activeSelf());
  EXPECT_EQ(view->m_CellObject.Get(), cell);  // the content's first child
  EXPECT_EQ(cell->uiRect()->pivot(), (Vector2{0, 1}));
  EXPECT_EQ(cell->uiRect()->anchoredPosition(), (Vector2{0, 0}));
  EXPECT_EQ(content->pivot(), (Vector2{0, 1}));
  EXPECT_EQ(content->anchorMin(), (Vector2{0, 1}));
  EXPECT_EQ(content->anchorMax(), (Vector2{1, 1}));
  // The run-time listeners make way for the range check; template calls stay.
  EXPECT_EQ(scroll->onValueChanged.listenerCount(), 1);
  EXPECT_EQ(scroll->onValueChanged.TemplateListenerCount(), 1);
  scroll->onValueChanged.Invoke({0, 1});
  EXPECT_EQ(earlier, 0);

  // A second Init only replaces the callbacks.
  cell->uiRect()->SetSizeDelta({300, 300});
  // The template is 300x300 by now, so a repeated measurement would show up in cellSize().
  int second = 0;
  ASSERT_TRUE(view->Init([&](engine::SceneObject*, int) { ++second; }));
  EXPECT_EQ(view->cellSize(), (Vector2{circulartest::kCellW, circulartest::kCellH}));
  EXPECT_EQ(view->pool().size(), 1u);
  EXPECT_EQ(scroll->onValueChanged.listenerCount(), 1);
  view->ShowList(3);
  EXPECT_EQ(second, 3);
  // The recording callback from Prepare was replaced, so the three fills reached only the new one.
  EXPECT_EQ(Fills(), "");
}

TEST_F(CircularLayoutTest, SetUpNormalizesTheAnchorsOfTheTemplateAndTheContent) {
  struct Case {
    Direction direction;
    Vector2 min, max, wantMin, wantMax;
  };
  // One rule serves both rectangles. A point at the top-left corner is kept in either direction,
  // as is the full stretch along the starting edge: (0,1)-(1,1) when vertical, (0,0)-(0,1) when
  // horizontal. Other anchors are replaced by that stretch.
  const Case cases[] = {
      {Direction::Vertical, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
      {Direction::Vertical, {0, 1}, {1, 1}, {0, 1}, {1, 1}},
      {Direction::Vertical, {0, 1.000001f}, {1, 1}, {0, 1.000001f}, {1, 1}},  // within 1e-10 squared
      {Direction::Vertical, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {1, 1}},
      {Direction::Vertical, {0, 0}, {0, 1}, {0, 1}, {1, 1}},
      {Direction::Horizontal, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
      {Direction::Horizontal, {0, 0}, {0, 1}, {0, 0}, {0, 1}},
      {Direction::Horizontal, {0, 1}, {1, 1}, {0, 0}, {0, 1}},
      {Direction::Horizontal, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 1}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    const std::string name = "Case" + std::to_string(n++);
    // A new list for each case, because anchors are normalized only by a view's first Init.
    ListParts parts = MakeList(name.c_str(), {600, 100, 400, 500});
    for (engine::UiRect* r : {parts.cell->uiRect(), parts.content}) {
      r->SetAnchorMin(c.min);
      r->SetAnchorMax(c.max);
    }
    parts.view->m_Direction = c.direction;
    ASSERT_TRUE(parts.view->Init([](engine::SceneObject*, int) {}));
    for (engine::UiRect* r : {parts.cell->uiRect(), parts.content}) {
      EXPECT_EQ(r->anchorMin(), c.wantMin);
      EXPECT_EQ(r->anchorMax(), c.wantMax);
    }
  }
}

TEST_F(CircularLayoutTest, CellsArePlacedByIndexAndOnlyThoseInRangeGetObjects) {
  // Three columns of 100x50 cells 10 apart.
  Prepare(Direction::Vertical, 3, 10);
  view->ShowList(7);
  EXPECT_EQ(view->cellInfos()[4].pos, (Vector3{110, -60, 0}));
  // Seven cells need 3 lines, and each counts its spacing, the last one too: 3 * 60 = 180.
  // contentSize() keeps this computed height while the rectangle is raised to the viewport's 500.
  EXPECT_EQ(view->contentSize().y, 180);
  EXPECT_EQ(content->sizeDelta().y, 500);  // never below the viewport
  EXPECT_EQ(Fills(), "1,2,3,4,5,6,7");
  EXPECT_EQ(ObjectOf(0), cell);  // the template is the first object
  EXPECT_EQ(ObjectOf(4)->name, "4");
  EXPECT_EQ(ObjectOf(4)->transform()->localPosition(), (Vector3{110, -60, 0}));
  EXPECT_EQ(view->minIndex(), 0);
  EXPECT_EQ(view->maxIndex(), 6);
  EXPECT_TRUE(Consistent());

  // 34 lines of 60: only the first 9 lines (y down to -480) are in range.
  view->ShowList(100);
  EXPECT_EQ(content->sizeDelta().y, 2040);
  EXPECT_EQ(Held(), "0-26");
  // The seven cells already held are filled again along with the 20 new ones.
  EXPECT_EQ(Fills(), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27");
  EXPECT_EQ(ObjectCount(), 27);
  EXPECT_EQ(view->maxIndex(), 26);
  EXPECT_TRUE(Consistent());
}

TEST_F(CircularLayoutTest, HorizontalListsRunDownTheRowsThenAlong) {
  Prepare(Direction::Horizontal, 2, 10);
  view->ShowList(20);
  // With two rows the index runs down first: 3 is column 1, row 1, and 8 is column 4, row 0.
  // Twenty cells make 10 columns of 110, hence the width of 1100.
  EXPECT_EQ(view->cellInfos()[3].pos, (Vector3{110, -60, 0}));
  EXPECT_EQ(view->cellInfos()[8].pos, (Vector3{440, 0, 0}));
  EXPECT_EQ(content->sizeDelta().x, 1100);
  EXPECT_EQ(view->contentSize().x, 1100);
  EXPECT_EQ(content->anchorMin(), (Vector2{0, 0}));  // the left edge, stretched down
  EXPECT_EQ(content->anchorMax(), (Vector2{0, 1}));
  EXPECT_EQ(Held(), "0-7");  // x up to 330; 440 is past the 400 wide view
  EXPECT_EQ(Fills(), "1,2,3,4,5,6,7,8");
  EXPECT_TRUE(Consistent());
}

TEST_F(CircularLayoutTest, AShorterListPoolsTheDroppedCellsAndGoesBackToTheTop) {
  Prepare(Direction::Vertical);
  view->ShowList(20);
  // Cell 10 sits exactly at -500, which still counts as in range, so a 500 high view holds 11
  // cells of 50.
  EXPECT_EQ(Held(), "0-10");
  EXPECT_EQ(Fills(), "1,2,3,4,5,6,7,8,9,10,11");
  content->SetAnchoredPosition({0, 120});
  // The range check runs from the scroll view's value-changed event, so the move takes effect on
  // the next frame. At 120, cell 1 is at 70, above the limit of 50, and cell 2 at 20 stays; cell
  // 12 at -480 comes in, cell 13 at -530 does not.
  Step();
  EXPECT_EQ(Held(), "2-12");
  EXPECT_EQ(Fills(), "12,13");
  EXPECT_EQ(ObjectCount(), 11);  // two left, two came back

  view->ShowList(5);
  EXPECT_EQ(content->anchoredPosition().y, 0);
  EXPECT_EQ(Held(), "0-4");
  EXPECT_EQ(Fills(), "1,2,3,4,5");
  // Eleven objects exist and five are held, which leaves six in the pool.
  EXPECT_EQ(view->pool().size(), 6u);
  EXPECT_EQ(ObjectCount(), 11);  // none destroyed
  EXPECT_TRUE(Consistent());
}

TEST_F(CircularLayoutTest, TheSameCountKeepsThePositionAndRefillsTheVisibleCells) {
  Prepare(Direction::Vertical);
  view->ShowList(20);
  content->SetAnchoredPosition({0, 120});
  Step();
  Fills();
  // Remembered to show that a kept cell is refilled in place, without its object going through the
  // pool.
  engine::SceneObject* third = ObjectOf(2);
  view->ShowList(20);
  EXPECT_EQ(content->anchoredPosition().y, 120);
  EXPECT_EQ(Fills(), "3,4,5,6,7,8,9,10,11,12,13");
  EXPECT_EQ(ObjectOf(2), third);
  EXPECT_EQ(ObjectCount(), 11);
}

TEST_F(CircularLayoutTest, AnEmptyListTakesTheViewportSizeAndPoolsEveryObject) {
  Prepare(Direction::Vertical);
  view->ShowList(20);
  Fills();
  view->ShowList(0);
  EXPECT_EQ(content->sizeDelta().y, 500);
  EXPECT_EQ(Held(), "");
  EXPECT_EQ(Fills(), "");
  EXPECT_EQ(view->pool().size(), 11u);
  // -1 in both indices marks that no cell is shown.
  EXPECT_EQ(view->minIndex(), -1);
  EXPECT_EQ(view->maxIndex(), -1);
  EXPECT_TRUE(Consistent());
}

TEST_F(CircularLayoutTest, TheRangeTestAllowsACellHeightBeforeTheViewAndNothingAfterIt) {
  struct Case {
    Direction direction;
    float contentAt, pos;
    bool out;
  };
  // The tested value is the content's offset plus the cell's position, with both limits inclusive.
  // Vertical allows -500 to 50: 30 + 20 = 50 is in, 30 + 21 = 51 is out. Horizontal allows -100 to
  // 400: -30 + 430 = 400 is in, -30 + 431 = 401 is out.
  const Case cases[] = {
      {Direction::Vertical, 0, 50, false},     {Direction::Vertical, 0, 50.5f, true},
      {Direction::Vertical, 30, 20, false},    {Direction::Vertical, 30, 21, true},
      {Direction::Vertical, 0, -500, false},   {Direction::Vertical, 0, -500.5f, true},
      {Direction::Horizontal, 0, -100, false}, {Direction::Horizontal, 0, -100.5f, true},
      {Direction::Horizontal, 0, 400, false},  {Direction::Horizontal, -30, 430, false},
      {Direction::Horizontal, -30, 431, true},
  };
  Prepare(Direction::Vertical);
  for (const Case& c : cases) {
    // IsOutRange reads the direction and the content's position at each call, so one set-up serves
    // both directions; no list is shown, so no cells react to the moves.
    view->m_Direction = c.direction;
    content->SetAnchoredPosition(c.direction == Direction::Vertical ? Vector2{0, c.contentAt}
                                                                    : Vector2{c.contentAt, 0});
    EXPECT_EQ(view->IsOutRange(c.pos), c.out) << c.contentAt << " " << c.pos;
  }
}

TEST_F(CircularLayoutTest, ACellPastTheTopByLessThanItsHeightKeepsItsObject) {
  Prepare(Direction::Vertical);
  view->ShowList(20);
  content->SetAnchoredPosition({0, 40});
  Step();
  // Cell 0 is at 40, within its 50 of height. At 60 it is past the limit and goes, while cell 11
  // moves from -510 to -490 and comes in.
  EXPECT_EQ(Held(), "0-10");
  content->SetAnchoredPosition({0, 60});
  Step();
  EXPECT_EQ(Held(), "1-11");
  EXPECT_TRUE(Consistent());
}

}  // namespace
