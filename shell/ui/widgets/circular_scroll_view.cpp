/*
 * Gives each cell a place computed from its index and moves a small set of scene objects among the
 * cells as the content scrolls. Init stores the callbacks and, the first time, measures the
 * template and viewport and subscribes the range check; ShowList needs that set-up, and goes
 * through Layout to build the cell records and fill the first view. Each scroll change then runs
 * UpdateCheck and Walk, which release objects that left and present cells that entered. Hooks and
 * fill callbacks can run in the middle of this, so Layout and Walk carry the generation they began
 * with and stop once it is stale.
 */
#include "shell/ui/widgets/circular_scroll_view.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/templates/instantiate.h"
#include "engine/ui/controls/scroll_view.h"
#include "engine/ui_rect.h"

namespace shell {

using engine::SceneObject;
using engine::UiRect;
using engine::Vector2;
using engine::Vector3;

namespace {

// Compares the squared distance, so anchors about 1e-5 apart or closer count as equal: an offset
// of 0.000001 gives 1e-12 and matches, one of 0.001 gives 1e-6 and does not.
bool SameAnchor(Vector2 a, Vector2 b) {
  const Vector2 d = a - b;
  return d.x * d.x + d.y * d.y < 1e-10f;
}

// The 0-based index a cell object's name holds, or -1.
int IndexFromName(const std::string& name) {
  int index = -1;
  const char* end = name.data() + name.size();
  auto [at, ec] = std::from_chars(name.data(), end, index);
  // The whole name must be digits: "12" gives 12, while "12a" stops before the end, "-3" is
  // negative, and an empty or overflowing text sets ec; these give -1.
  return ec == std::errc() && at == end && !name.empty() && index >= 0 ? index : -1;
}

}  // namespace

// ---- set-up ------------------------------------------------------------------

bool CircularScrollView::Init(FillCallback callBack, ClickCallback onClickCallBack) {
  m_FuncCallBackFunc = nullptr;
  m_FuncOnClickCallBack = nullptr;
  m_FuncCallBackFunc = std::move(callBack);
  if (onClickCallBack) m_FuncOnClickCallBack = std::move(onClickCallBack);
  // Later calls only swap callbacks; the template, sizes and listener of the first set-up stay. A
  // set-up that failed leaves the flag false, so the next Init tries again.
  if (m_isInited) return true;
  return SetUp();
}

bool CircularScrollView::Init(FillCallback callBack, ClickCallback onClickCallBack,
                              ButtonClickCallback onButtonClickCallBack) {
  // An empty button callback keeps the one stored earlier, unlike the other two, which the call
  // below replaces in any case.
  if (onButtonClickCallBack) m_FuncOnButtonClickCallBack = std::move(onButtonClickCallBack);
  return Init(std::move(callBack), std::move(onClickCallBack));
}

std::string CircularScrollView::Where() const {
  return "CircularScrollView on " + engine::Log::Value(sceneObject() ? sceneObject()->name : std::string());
}

bool CircularScrollView::SetUp() {
  SceneObject* self = sceneObject();
  auto* view = self ? self->GetComponent<engine::ScrollView>() : nullptr;
  if (!view) {
    engine::Log::Error(Where() + ": the object has no ScrollView");
    return false;
  }
  UiRect* content = view->content.Get();
  UiRect* own = self->uiRect();
  if (!content || !own) {
    engine::Log::Error(Where() + ": the ScrollView has no content");
    return false;
  }
  SceneObject* cell = m_CellObject.Get();
  if (!cell && content->childCount() > 0) cell = content->GetChild(0)->sceneObject();
  if (!cell || !cell->uiRect()) {
    engine::Log::Error(Where() + (cell ? ": the cell template has no UI rectangle"
                                       : ": no cell template (m_CellObject unset and the content has no child)"));
    return false;
  }
  m_CellObject = cell;
  m_ScrollRect = view;
  m_Content = content->sceneObject();
  m_ContentRectTrans = content;
  rectTrans = own;

  const auto keep = shared_from_this();  // deactivating the template runs its hooks
  // A hook may destroy the template too, so the raw pointer is not used after SetPoolsObj; the Ref
  // is asked again instead.
  const engine::Ref<SceneObject> cellRef(cell);
  SetPoolsObj(cell);
  UiRect* cellRect = cellRef.Get() ? cellRef.Get()->uiRect() : nullptr;
  if (IsDestroyed() || !cellRect) return false;
  cellRect->SetPivot({0, 1});
  CheckAnchor(*cellRect);
  cellRect->SetAnchoredPosition({0, 0});
  // Read after the pivot and anchors are settled, because changing anchors can change the
  // rectangle's size. PositionOf and the range test both build on these two numbers.
  m_CellObjectWidth = cellRect->rect().width;
  m_CellObjectHeight = cellRect->rect().height;

  m_PlaneWidth = own->rect().width;
  m_PlaneHeight = own->rect().height;
  m_ContentWidth = content->rect().width;
  m_ContentHeight = content->rect().height;
  content->SetPivot({0, 1});
  CheckAnchor(*content);

  view->onValueChanged.RemoveAllListeners();
  engine::Ref<CircularScrollView> weak(this);
  // The listener captures a Ref instead of this, so a value change that arrives after the view is
  // destroyed finds null and does nothing.
  view->onValueChanged.AddListener([weak](Vector2) {
    if (CircularScrollView* v = weak.Get()) v->UpdateCheck();
  });
  // m_isInited means the set-up is done and lets ShowList run. m_IsInited, which differs only in
  // case, is set by Layout once a first list exists and lets UpdateCheck run.
  m_isInited = true;
  return true;
}

void CircularScrollView::CheckAnchor(UiRect& rect) const {
  const Vector2 min = rect.anchorMin(), max = rect.anchorMax();
  const bool topLeft = SameAnchor(min, {0, 1}) && SameAnchor(max, {0, 1});
  if (m_Direction == e_Direction::Vertical) {
    if (topLeft || (SameAnchor(min, {0, 1}) && SameAnchor(max, {1, 1}))) return;
    rect.SetAnchorMin({0, 1});
    rect.SetAnchorMax({1, 1});
  } else {
    if (topLeft || (SameAnchor(min, {0, 0}) && SameAnchor(max, {0, 1}))) return;
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({0, 1});
  }
}

// Only Layout uses these sizes, as the least content size. The range test reads the viewport
// afresh through Measured, so an old value here does not change which cells count as in range.
void CircularScrollView::UpdateSize() {
  UiRect* own = rectTrans.Get();
  if (!own && sceneObject()) own = sceneObject()->uiRect();
  if (!own) return;
  m_PlaneWidth = own->rect().width;
  m_PlaneHeight = own->rect().height;
}

void CircularScrollView::DisposeAll() {
  m_FuncCallBackFunc = nullptr;
  m_FuncOnClickCallBack = nullptr;
}

// DisposeAll leaves the button callback in place, so it is dropped here. Clearing all three
// releases what they captured, such as Lua functions passed by scripts.
void CircularScrollView::OnDestroy() {
  DisposeAll();
  m_FuncOnButtonClickCallBack = nullptr;
}

void CircularScrollView::OnClickCell(SceneObject*) {}
void CircularScrollView::OnClickExpand(int) {}
void CircularScrollView::SetToPageIndex(int) {}

// ---- places and the range test -------------------------------------------------

Vector3 CircularScrollView::PositionOf(int index) const {
  // q is the line along the scroll axis and r the place within it; ShowList refuses m_Row below 1,
  // which keeps the division valid. With m_Row 3, cells of 100 by 50 and spacing 10, index 7 has q
  // 2 and r 1: Vertical places it at (110, -120), Horizontal at (220, -60).
  const float q = static_cast<float>(index / m_Row), r = static_cast<float>(index % m_Row);
  if (m_Direction == e_Direction::Vertical)
    return {m_CellObjectWidth * r + m_Spacing * r, -(m_CellObjectHeight * q + m_Spacing * q), 0};
  return {m_CellObjectWidth * q + m_Spacing * q, -(m_CellObjectHeight * r + m_Spacing * r), 0};
}

float CircularScrollView::AxisOf(const Vector3& pos) const {
  return m_Direction == e_Direction::Vertical ? pos.y : pos.x;
}

CircularScrollView::Measure CircularScrollView::Measured() const {
  Measure m;
  if (UiRect* content = m_ContentRectTrans.Get()) m.position = content->anchoredPosition();
  UiRect* own = rectTrans.Get();
  if (!own && sceneObject()) own = sceneObject()->uiRect();
  if (own) m.view = own->rect().size();
  return m;
}

bool CircularScrollView::OutBefore(const Measure& m, float pos) const {
  // With the content at y 130 and cells 50 high, a cell at -60 gives 70 and is out, while one at
  // -120 gives 10 and is in. The comparison is strict, so a cell just touching the edge still
  // counts as in range.
  if (m_Direction == e_Direction::Vertical) return m.position.y + pos > m_CellObjectHeight;
  return m.position.x + pos < -m_CellObjectWidth;
}

bool CircularScrollView::OutAfter(const Measure& m, float pos) const {
  if (m_Direction == e_Direction::Vertical) return m.position.y + pos < -m.view.y;
  return m.position.x + pos > m.view.x;
}

bool CircularScrollView::IsOutRange(float pos) const {
  const Measure m = Measured();
  return OutBefore(m, pos) || OutAfter(m, pos);
}

// Neighbours on one line share the same axis value, so equal places are in order. Comparing
// adjacent pairs is enough for the whole list, and a list of none or one is ordered.
bool CircularScrollView::Ordered() const {
  for (size_t i = 1; i < m_CellInfos.size(); ++i) {
    const float before = AxisOf(m_CellInfos[i - 1].pos), at = AxisOf(m_CellInfos[i].pos);
    // Vertical places go down (y falls), Horizontal ones go right; NaN is no order.
    if (m_Direction == e_Direction::Vertical ? !(at <= before) : !(at >= before)) return false;
  }
  return true;
}

void CircularScrollView::InRangeSpan(int* first, int* end) const {
  const Measure m = Measured();
  // Cells out before the view form a prefix of the indices, cells out
  // after it a suffix: bisect for both edges.
  auto partition = [&](auto&& holds) {
    // Returns the first index for which the test fails, or the cell count if none does. For six
    // cells with 0 and 1 out before the view, mid goes 3, 1, 2 and lo ends at 2; if cell 5 is out
    // after it, the second search ends at 5, giving the span [2, 5).
    int lo = 0, hi = static_cast<int>(m_CellInfos.size());
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (holds(AxisOf(m_CellInfos[mid].pos))) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  *first = partition([&](float pos) { return OutBefore(m, pos); });
  *end = partition([&](float pos) { return !OutAfter(m, pos); });
}

// ---- the pool ------------------------------------------------------------------

SceneObject* CircularScrollView::GetPoolsObj() {
  SceneObject* obj = nullptr;
  // Pooled references whose object has been destroyed come back null and are thrown away until a
  // live one turns up.
  while (!obj && !poolsObj.empty()) {
    obj = poolsObj.back().Get();
    poolsObj.pop_back();
  }
  UiRect* content = m_ContentRectTrans.Get();
  if (!content) {
    engine::Log::Error(Where() + ": the scroll content is gone");
    return nullptr;
  }
  if (!obj) {
    SceneObject* cell = m_CellObject.Get();
    if (!cell) {
      engine::Log::Error(Where() + ": the cell template is gone, no cell object to copy");
      return nullptr;
    }
    obj = engine::Instantiate(cell, content, false);
    if (!obj) return nullptr;  // the copy's error is logged
  }
  // Parent and scale are set on reused objects as well, since a callback may have changed them
  // while a cell held the object. SetActive can run hooks, which is why Present checks Alive
  // straight after this method.
  obj->transform()->SetParent(content, false);
  obj->transform()->SetLocalScale(Vector3::one());
  obj->SetActive(true);
  return obj;
}

void CircularScrollView::SetPoolsObj(SceneObject* obj) {
  if (!obj) return;
  // Pooled before it is deactivated, so a hook run by SetActive already finds the object in the
  // pool.
  poolsObj.emplace_back(obj);
  obj->SetActive(false);
}

// ---- showing cells --------------------------------------------------------------

void CircularScrollView::Fill(SceneObject* obj) {
  if (!m_FuncCallBackFunc) return;
  const int index = IndexFromName(obj->name);
  if (index < 0) {
    engine::Log::Error(Where() + ": cell object " + engine::Log::Value(obj->name) +
                       " is not named by its index; not filled");
    return;
  }
  const FillCallback callBack = m_FuncCallBackFunc;  // it may replace itself
  // The object named "4" is reported as 5. Present writes the name before each Fill, and
  // UpdateList and UpdateCell rely on it staying unchanged.
  callBack(obj, index + 1);
}

// Widens the held range to take in the index: [3, 6] with 9 becomes [3, 9], and the empty range
// becomes [9, 9]. Cells inside may hold nothing; the rule is only that none outside holds an
// object.
void CircularScrollView::TrackHeld(int index) {
  if (heldLo_ > heldHi_) {
    heldLo_ = heldHi_ = index;
    return;
  }
  heldLo_ = std::min(heldLo_, index);
  heldHi_ = std::max(heldHi_, index);
}

bool CircularScrollView::Present(int index, uint64_t generation, bool inShowList) {
  SceneObject* obj = m_CellInfos[index].obj.Get();
  if (!obj) {
    obj = GetPoolsObj();
    // Alive comes first: after a nested ShowList the index may no longer exist in m_CellInfos. If
    // there is simply no object to be had, true lets the walk go on, and the next range check
    // tries this cell again.
    if (!Alive(generation)) return false;
    if (!obj) return true;
    m_CellInfos[index].obj = obj;
    TrackHeld(index);
  }
  obj->transform()->SetLocalPosition(m_CellInfos[index].pos);
  obj->name = std::to_string(index);
  obj->SetActive(true);
  if (!Alive(generation)) return false;
  if (inShowList) {
    // Layout presents in rising order, so the first index shown is the minimum and the latest the
    // maximum. Walk passes false, so after scrolling both still describe the last ShowList.
    if (m_MinIndex == -1) m_MinIndex = index;
    m_MaxIndex = index;
  }
  Fill(obj);
  return Alive(generation);
}

bool CircularScrollView::Release(int index, uint64_t generation) {
  SceneObject* obj = m_CellInfos[index].obj.Get();
  // The cell lets go before the object is pooled, so no hook sees the object in a cell and in the
  // pool at once.
  m_CellInfos[index].obj.Reset();
  if (!obj) return true;
  SetPoolsObj(obj);
  return Alive(generation);
}

void CircularScrollView::ShowList(int num) {
  if (!m_isInited) {
    engine::Log::Error(Where() + ": ShowList before Init set the view up");
    return;
  }
  if (num < 0 || m_Row < 1) {
    engine::Log::Error(Where() + ": ShowList(" + std::to_string(num) + ") with m_Row " + std::to_string(m_Row) +
                       ": the count must be at least 0 and m_Row at least 1");
    return;
  }
  if (num > kMaxCells) {
    // Each cell is a record held up front: a count from a server must not
    // become gigabytes.
    engine::Log::Error(Where() + ": ShowList(" + std::to_string(num) + ") is more than " + std::to_string(kMaxCells) +
                       " cells");
    return;
  }
  UiRect* content = m_ContentRectTrans.Get();
  if (!content) {
    engine::Log::Error(Where() + ": the scroll content is gone");
    return;
  }
  const auto keep = shared_from_this();
  // For a ShowList inside a callback the flag was already true and stays so; the outermost call
  // then runs the pending range check.
  const bool wasWalking = walking_;
  walking_ = true;  // range checks asked for by callbacks run once the list stands
  Layout(num, ++generation_);
  if (IsDestroyed()) return;
  walking_ = wasWalking;
  if (!walking_ && walkAgain_) UpdateCheck();
}

void CircularScrollView::Layout(int num, uint64_t generation) {
  UiRect* content = m_ContentRectTrans.Get();
  m_MinIndex = m_MaxIndex = -1;
  // Rounds up to whole lines: 7 cells with m_Row 3 give (7 + 2) / 3 = 3. The 64-bit sum cannot
  // overflow even for a huge m_Row.
  const int64_t lines = (static_cast<int64_t>(num) + m_Row - 1) / m_Row;
  const Vector2 size = content->sizeDelta();
  Vector2 position = content->anchoredPosition();
  if (m_Direction == e_Direction::Vertical) {
    m_ContentHeight = (m_Spacing + m_CellObjectHeight) * static_cast<float>(lines);
    content->SetSizeDelta({size.x, std::max(m_ContentHeight, m_PlaneHeight)});
    position.y = 0;
  } else {
    m_ContentWidth = (m_Spacing + m_CellObjectWidth) * static_cast<float>(lines);
    content->SetSizeDelta({std::max(m_ContentWidth, m_PlaneWidth), size.y});
    position.x = 0;
  }
  if (!Alive(generation)) return;  // resize hooks ran
  // The same count keeps the scroll position and a different one returns to the start. m_MaxCount
  // begins at -1, so the first list starts at the top or left.
  if (num != m_MaxCount) content->SetAnchoredPosition(position);

  // The new cells are whole before any object moves, so that a hook or
  // callback sees a consistent list whatever it calls.
  std::vector<CellInfo> old = std::move(m_CellInfos);
  // Going from 10 cells to 4 moves records 0 to 3 across with their objects and places; the
  // objects of 4 to 9 go to the pool below.
  const int kept = m_IsInited ? std::min(num, static_cast<int>(old.size())) : 0;
  m_CellInfos.assign(static_cast<size_t>(num), CellInfo{});
  for (int i = 0; i < num; ++i) {
    if (i < kept) m_CellInfos[i] = std::move(old[i]);
    else m_CellInfos[i].pos = PositionOf(i);
  }
  m_MaxCount = num;
  m_IsInited = true;
  layoutDirection_ = m_Direction;
  ordered_ = Ordered();
  // Any kept cell may hold an object, so the range starts wide enough for all of them and is
  // narrowed only after the full pass. A pass cut short therefore never leaves it too narrow.
  heldLo_ = 0;
  heldHi_ = kept - 1;

  // Every dropped object is in the pool before the hooks of any run.
  for (size_t i = kept; i < old.size(); ++i)
    if (SceneObject* obj = old[i].obj.Get()) poolsObj.emplace_back(obj);
  for (size_t i = kept; i < old.size(); ++i) {
    if (SceneObject* obj = old[i].obj.Get()) obj->SetActive(false);
    if (!Alive(generation)) return;
  }
  for (int i = 0; i < num; ++i) {
    const bool out = IsOutRange(AxisOf(m_CellInfos[i].pos));
    // Unlike Walk, this also presents cells that already hold an object, so ShowList fills every
    // cell in range again.
    if (!(out ? Release(i, generation) : Present(i, generation, true))) return;
  }
  heldLo_ = m_MinIndex == -1 ? 0 : m_MinIndex;
  heldHi_ = m_MaxIndex;
}

// ---- scrolling -------------------------------------------------------------------

void CircularScrollView::UpdateCheck() {
  if (!m_IsInited) return;
  if (walking_) {
    walkAgain_ = true;
    return;
  }
  const auto keep = shared_from_this();
  walking_ = true;
  // Requests made during a walk collapse into one flag, so a callback that scrolls causes another
  // pass instead of recursion.
  do {
    walkAgain_ = false;
    Walk();
  } while (walkAgain_ && !IsDestroyed());
  walking_ = false;
}

void CircularScrollView::Walk() {
  const uint64_t generation = generation_;
  const int n = static_cast<int>(m_CellInfos.size());
  int newLo = n, newHi = -1;
  // Yields 1 if the cell changed, 0 if not and -1 if the walk must stop. After a stop m_CellInfos
  // may be a different list, hence done is tested before the cell is read again.
  auto step = [&](int i) {
    const bool out = IsOutRange(AxisOf(m_CellInfos[i].pos));
    SceneObject* obj = m_CellInfos[i].obj.Get();
    bool done = true, changed = false;
    if (out && obj) {
      done = Release(i, generation);
      changed = true;
    } else if (!out && !obj) {
      done = Present(i, generation, false);
      changed = true;
    }
    if (done && m_CellInfos[i].obj.Get()) {
      newLo = std::min(newLo, i);
      newHi = std::max(newHi, i);
    }
    return done ? (changed ? 1 : 0) : -1;
  };

  if (!ordered_ || m_Direction != layoutDirection_) {
    for (int i = 0; i < n; ++i)
      if (step(i) < 0) return;
  } else {
    // Only cells that hold an object or are in range can change.
    const int lo = heldLo_, hi = heldHi_;
    int first = 0, end = 0;
    InRangeSpan(&first, &end);
    // Picks the next index held before the walk or in range now, and n when none is left. Held [2,
    // 4] and range [50, 53) visit 2, 3, 4, 50, 51, 52 and skip the gap.
    auto next = [&](int after) {
      int c = n;
      if (const int s = std::max(after + 1, lo); s <= hi) c = std::min(c, s);
      if (const int s = std::max(after + 1, first); s < end) c = std::min(c, s);
      return c;
    };
    for (int i = next(-1); i < n; i = next(i)) {
      const int r = step(i);
      if (r < 0) return;
      if (r > 0) InRangeSpan(&first, &end);  // a callback may have moved the content
    }
  }
  // With nothing held the result is 0 and -1, the empty range TrackHeld recognises.
  heldLo_ = newLo > newHi ? 0 : newLo;
  heldHi_ = newHi;
}

void CircularScrollView::UpdateList() {
  const auto keep = shared_from_this();
  const uint64_t generation = generation_;
  for (int i = std::max(heldLo_, 0); i <= heldHi_ && i < static_cast<int>(m_CellInfos.size()); ++i) {
    SceneObject* obj = m_CellInfos[i].obj.Get();
    // An object can still be held by a cell that has moved out of range when no range check has
    // run since; it is skipped.
    if (!obj || IsOutRange(AxisOf(m_CellInfos[i].pos))) continue;
    Fill(obj);
    if (!Alive(generation)) return;
  }
}

void CircularScrollView::UpdateCell(int index) {
  const int i = index - 1;
  if (i < 0 || i >= static_cast<int>(m_CellInfos.size())) {
    engine::Log::Warning(Where() + ": UpdateCell(" + std::to_string(index) + ") is outside the list of " +
                         std::to_string(m_CellInfos.size()) + " cells");
    return;
  }
  SceneObject* obj = m_CellInfos[i].obj.Get();
  // A cell that is not shown needs no refresh, because it is filled when it next receives an
  // object.
  if (!obj || IsOutRange(AxisOf(m_CellInfos[i].pos))) return;
  const auto keep = shared_from_this();
  Fill(obj);
}

}  // namespace shell
