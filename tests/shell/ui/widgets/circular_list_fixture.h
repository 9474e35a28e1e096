#pragma once
// A 400x500 list "List" at (100, 100) on the 1920x1080 screen: a scroll
// view with a content stretched along its top edge and a 100x50 cell
// template "Cell" (an image with a text "Label") anchored at the content's
// top-left corner, and a CircularScrollView on the list, not yet set up.
// The shell's script face is in the Lua manager's state.
#include <string>
#include <utility>
#include <vector>

#include "../../../engine/ui/controls/tall_content.h"
#include "../script_bound_fixture.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui_rect.h"
#include "shell/ui/widgets/circular_scroll_view.h"

namespace circulartest {

using Direction = shell::CircularScrollView::e_Direction;

struct Box {
  float x, y, w, h;
  engine::Vector2 centre() const { return {x + w / 2, y + h / 2}; }
};
inline constexpr Box kList{100, 100, 400, 500};
inline constexpr float kCellW = 100, kCellH = 50;

class CircularListTest : public scriptbound::ScriptBoundTest {
 protected:
  struct ListParts {
    engine::SceneObject* list = nullptr;
    engine::ScrollView* scroll = nullptr;
    engine::UiRect* content = nullptr;
    engine::SceneObject* cell = nullptr;
    shell::CircularScrollView* view = nullptr;
  };

  CircularListTest() {
    const ListParts parts = MakeList("List", kList);
    list = parts.list;
    scroll = parts.scroll;
    content = parts.content;
    cell = parts.cell;
    view = parts.view;
    Step();
  }

  ListParts MakeList(const char* name, Box box) {
    using namespace engine;
    ListParts p;
    p.list = MakeBox(canvas, name, box.x, box.y, box.w, box.h);
    p.scroll = p.list->AddComponent<ScrollView>();
    p.content = controlstest::AddTallContent(p.scroll, box.h);
    p.cell = SceneObject::Create("Cell", true);
    p.cell->transform()->SetParent(p.content, false);
    UiRect* r = p.cell->uiRect();
    r->SetAnchorMin({0, 1});
    r->SetAnchorMax({0, 1});
    r->SetSizeDelta({kCellW, kCellH});
    p.cell->AddComponent<Image>();
    SceneObject* label = SceneObject::Create("Label", true);
    label->transform()->SetParent(r, false);
    label->AddComponent<Text>();
    p.view = p.list->AddComponent<shell::CircularScrollView>();
    return p;
  }

  // Scrolls along the direction only; sets the view up with a recording fill callback.
  void Prepare(Direction direction, int row = 1, float spacing = 0) {
    scroll->horizontal = direction == Direction::Horizontal;
    scroll->vertical = direction == Direction::Vertical;
    view->m_Direction = direction;
    view->m_Row = row;
    view->m_Spacing = spacing;
    ASSERT_TRUE(view->Init([this](engine::SceneObject* go, int index) {
      fills.emplace_back(go, index);
      const auto& cells = view->cellInfos();
      if (index < 1 || index > static_cast<int>(cells.size()) || cells[index - 1].obj.Get() != go) ++fillsNotHeld;
    })) << luatest::Joined(log);
  }

  // The indices the fill callback got since the last call, "1,2,3".
  std::string Fills() {
    std::string out;
    for (auto& [go, index] : fills) out += (out.empty() ? "" : ",") + std::to_string(index);
    fills.clear();
    return out;
  }
  // The 0-based indices of the cells holding an object, "0-10" for a run.
  std::string Held() const {
    std::vector<int> held;
    for (size_t i = 0; i < view->cellInfos().size(); ++i)
      if (view->cellInfos()[i].obj.Get()) held.push_back(static_cast<int>(i));
    std::string out;
    for (size_t i = 0; i < held.size(); ++i) {
      size_t j = i;
      while (j + 1 < held.size() && held[j + 1] == held[j] + 1) ++j;
      out += (out.empty() ? "" : ",") + std::to_string(held[i]) + (j > i ? "-" + std::to_string(held[j]) : "");
      i = j;
    }
    return out;
  }
  // Every cell holds an object exactly when it is in range, the object
  // named by the index and placed at the cell; pooled objects are inactive.
  ::testing::AssertionResult Consistent() const {
    const auto& cells = view->cellInfos();
    for (size_t i = 0; i < cells.size(); ++i) {
      const float at = view->m_Direction == Direction::Vertical ? cells[i].pos.y : cells[i].pos.x;
      engine::SceneObject* go = cells[i].obj.Get();
      if (!go != view->IsOutRange(at)) return ::testing::AssertionFailure() << "cell " << i << " held: " << !!go;
      if (!go) continue;
      if (go->name != std::to_string(i) || !go->activeSelf() || !(go->transform()->localPosition() == cells[i].pos))
        return ::testing::AssertionFailure() << "cell " << i << " object " << go->name;
    }
    for (auto& pooled : view->pool())
      if (pooled.Get() && pooled.Get()->activeSelf()) return ::testing::AssertionFailure() << "an active pooled object";
    return ::testing::AssertionSuccess();
  }
  // Objects under the content, active or not.
  int ObjectCount() const { return content->childCount(); }
  engine::SceneObject* ObjectOf(int index) const { return view->cellInfos()[index].obj.Get(); }
  void DragOn(engine::Vector2 from, engine::Vector2 to, double seconds = 0.2) {
    Finish(engine::Gestures::Current()->Drag(from, to, seconds));
  }

  engine::SceneObject* list = nullptr;
  engine::ScrollView* scroll = nullptr;
  engine::UiRect* content = nullptr;
  engine::SceneObject* cell = nullptr;
  shell::CircularScrollView* view = nullptr;
  std::vector<std::pair<engine::SceneObject*, int>> fills;
  int fillsNotHeld = 0;  // fill calls for an object its cell did not hold at the time
};

}  // namespace circulartest
