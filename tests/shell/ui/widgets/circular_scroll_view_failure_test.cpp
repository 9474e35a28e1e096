// What the recycling list does with bad input, a missing set-up, and fill
// callbacks that change the list, move the content or destroy the view
// while it walks its cells.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "circular_list_fixture.h"

namespace {

using circulartest::Direction;
using engine::SceneObject;
using engine::Vector2;

class CircularFailureTest : public circulartest::CircularListTest {};

TEST_F(CircularFailureTest, ASetUpThatCannotBeDoneSaysWhy) {
  SceneObject* bare = MakeBox(canvas, "Bare", 600, 100, 100, 100);
  auto* noScroll = bare->AddComponent<shell::CircularScrollView>();
  EXPECT_FALSE(noScroll->Init({}));

  ListParts empty = MakeList("Empty", {800, 100, 100, 100});
  engine::Object::DestroyImmediate(empty.cell);
  EXPECT_FALSE(empty.view->Init({}));

  ListParts noContent = MakeList("NoContent", {1000, 100, 100, 100});
  noContent.scroll->content = nullptr;
  EXPECT_FALSE(noContent.view->Init({}));

  // Nothing works before a set-up.
  noScroll->ShowList(3);
  EXPECT_FALSE(noScroll->isInited());
  EXPECT_EQ(log.texts(), (std::vector<std::string>{
                             "CircularScrollView on Bare: the object has no ScrollView",
                             "CircularScrollView on Empty: no cell template (m_CellObject unset and the content has "
                             "no child)",
                             "CircularScrollView on NoContent: the ScrollView has no content",
                             "CircularScrollView on Bare: ShowList before Init set the view up",
                         }));
}

TEST_F(CircularFailureTest, BadCountsAndIndicesAreRefusedWithALine) {
  Prepare(Direction::Vertical);
  view->ShowList(5);
  Fills();
  view->ShowList(-1);
  view->m_Row = 0;
  view->ShowList(5);
  view->m_Row = 1;
  view->ShowList(100000000);  // cells are records held up front: not gigabytes of them
  view->ShowList(2147483647);
  view->UpdateCell(0);
  view->UpdateCell(6);
  EXPECT_EQ(Fills(), "");
  EXPECT_EQ(Held(), "0-4");  // the list shown before stays
  EXPECT_EQ(
      log.texts(),
      (std::vector<std::string>{
          "CircularScrollView on List: ShowList(-1) with m_Row 1: the count must be at least 0 and m_Row at least 1",
          "CircularScrollView on List: ShowList(5) with m_Row 0: the count must be at least 0 and m_Row at least 1",
          "CircularScrollView on List: ShowList(100000000) is more than 1000000 cells",
          "CircularScrollView on List: ShowList(2147483647) is more than 1000000 cells",
          "CircularScrollView on List: UpdateCell(0) is outside the list of 5 cells",
          "CircularScrollView on List: UpdateCell(6) is outside the list of 5 cells",
      }));
}

TEST_F(CircularFailureTest, CellObjectsDestroyedOrRenamedByScriptsAreReplacedOrSkipped) {
  Prepare(Direction::Vertical);
  view->ShowList(20);
  Fills();
  // A destroyed object leaves its cell empty: the next range check fills it anew.
  engine::Object::DestroyImmediate(ObjectOf(3));
  content->SetAnchoredPosition({0, 10});
  Step();
  EXPECT_EQ(Fills(), "4");
  EXPECT_TRUE(Consistent());
  // A renamed one cannot give its index back.
  ObjectOf(5)->name = "five";
  view->UpdateCell(6);
  EXPECT_EQ(Fills(), "");
  EXPECT_TRUE(log.Contains("CircularScrollView on List: cell object five is not named by its index; not filled"));
  // The template is cell 0's object: once it is gone, the pool serves
  // what it has and then there is nothing to copy.
  ObjectOf(5)->name = "5";
  engine::Object::DestroyImmediate(cell);
  log.Clear();
  view->ShowList(25);
  EXPECT_EQ(Held(), "1-10");
  EXPECT_EQ(
      log.texts(),
      (std::vector<std::string>{"CircularScrollView on List: the cell template is gone, no cell object to copy"}));
}

TEST_F(CircularFailureTest, CallbacksMayChangeTheListMoveTheContentOrDestroyTheView) {
  // Each acts once, from the fill of the cell with the given 1-based index.
  struct Case {
    const char* name;
    int at;
    std::function<void(ListParts&)> act;
  };
  const Case cases[] = {
      {"a new list", 13, [](ListParts& t) { t.view->ShowList(8); }},
      {"a new longer list", 12, [](ListParts& t) { t.view->ShowList(40); }},
      {"the content moved", 12,
       [](ListParts& t) {
         t.content->SetAnchoredPosition({0, 400});
       }},
      {"a range check inside", 12,
       [](ListParts& t) {
         t.content->SetAnchoredPosition({0, 300});
         t.scroll->onValueChanged.Invoke({0, 0});
       }},
      {"the list updated", 12, [](ListParts& t) { t.view->UpdateList(); }},
      {"the fill callback replaced", 12, [](ListParts& t) { t.view->Init({}); }},
      {"the view destroyed", 12, [](ListParts& t) { engine::Object::DestroyImmediate(t.view); }},
      {"the list object destroyed", 12, [](ListParts& t) { engine::Object::DestroyImmediate(t.list); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListParts parts = MakeList("Other", {600, 100, 400, 500});
    list = parts.list;
    scroll = parts.scroll;
    content = parts.content;
    view = parts.view;
    view->m_Direction = Direction::Vertical;
    scroll->horizontal = false;
    bool acted = false;
    ASSERT_TRUE(view->Init([&](SceneObject*, int index) {
      if (index != c.at || acted) return;
      acted = true;
      c.act(parts);
    }));
    const engine::Ref<shell::CircularScrollView> alive(view);
    const engine::Ref<SceneObject> listAlive(list);
    Step();  // the scroll view's first look
    view->ShowList(20);
    content->SetAnchoredPosition({0, 120});
    Step();  // the range check fills cells 12 and 13
    Step();  // and sees where a callback moved the content
    EXPECT_TRUE(acted);
    if (alive.Get() && listAlive.Get()) {
      view->UpdateCheck();
      EXPECT_TRUE(Consistent()) << Held() << " at " << content->anchoredPosition().y;
    }
    if (listAlive.Get()) engine::Object::DestroyImmediate(list);
  }
}

}  // namespace
