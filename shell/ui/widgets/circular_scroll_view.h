#pragma once
// A recycling list or grid on the object that carries a ScrollView: every
// cell has a fixed place computed from its index, and only cells near the
// view hold a scene object. Objects leaving the view go back to a pool
// (inactive, last in first out) and cells entering take one from it, or a
// copy of the cell template; the template itself serves as the first
// object. Each time a cell receives an object the fill callback gets the
// object and the cell's 1-based index, read back from the object's name
// (the 0-based index as decimal text).
//
// Cells are placed from the content's top-left corner: along x then down
// for Vertical (m_Row columns), down then along x for Horizontal (m_Row
// rows). Init takes over the scroll view's value-changed event for the
// range check.
//
// The range check visits only the cells that hold an object and the cells
// in range, found by bisection while the cells' places run in index order
// along the scroll axis (they always do unless m_Row, m_Spacing or
// m_Direction changed between two ShowList calls, which carries the old
// places of the kept cells over); otherwise it walks every cell. Either way
// the cells change, and the callbacks come, in index order, exactly as a
// walk over every cell does it. Callbacks may call anything: a ShowList
// inside one ends the walk it ran in, a range check asked for inside one
// runs once the current one has ended.
//
// The click and button callbacks are stored for the scripts' sake and not
// called here; OnClickCell, OnClickExpand and SetToPageIndex do nothing. A
// derived view may give them a meaning (they are virtual and the stored
// callbacks are readable).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {
class ScrollView;
class SceneObject;
class UiRect;
}  // namespace engine

namespace shell {

class CircularScrollView : public engine::Behaviour,
                           public engine::BeginDragHandler,
                           public engine::DragHandler,
                           public engine::EndDragHandler {
  APPCRADLE_OBJECT(CircularScrollView, engine::Behaviour)

 public:
  enum class e_Direction { Horizontal = 0, Vertical = 1 };

  struct CellInfo {
    engine::Vector3 pos;  // the cell's top-left corner in the content
    engine::Ref<engine::SceneObject> obj;
  };

  using FillCallback = std::function<void(engine::SceneObject* cell, int index)>;
  using ClickCallback = std::function<void(engine::SceneObject* cell, int index)>;
  using ButtonClickCallback = std::function<void(int index, bool value, engine::SceneObject* cell)>;

  e_Direction m_Direction = e_Direction::Horizontal;
  int m_Row = 1;  // cells per line across the scroll direction, at least 1
  float m_Spacing = 0;
  engine::Ref<engine::SceneObject> m_CellObject;  // null: the content's first child

  // Replaces the fill and click callbacks (an empty one is none); the first
  // call also sets the view up. False (and an error logged) when the set-up
  // cannot be done; the callbacks are stored anyway.
  bool Init(FillCallback callBack, ClickCallback onClickCallBack = {});
  // Stores the button callback when given, then Init(callBack, onClickCallBack).
  bool Init(FillCallback callBack, ClickCallback onClickCallBack, ButtonClickCallback onButtonClickCallBack);
  static constexpr int kMaxCells = 1000000;
  // Lays out `num` cells and fills those in range. Needs Init; a negative
  // count, one above kMaxCells or an m_Row below 1 is refused with an error.
  void ShowList(int num);
  // The fill callback for every cell in range that holds an object, in index order.
  void UpdateList();
  // The same for the cell of the 1-based `index`.
  void UpdateCell(int index);
  // Measures the viewport again (the content size ShowList gives uses it).
  void UpdateSize();
  // Drops the fill and click callbacks.
  void DisposeAll();

  virtual void OnClickCell(engine::SceneObject* cell);
  virtual void OnClickExpand(int index);
  virtual void SetToPageIndex(int index);

  // The scroll view on the same object does the dragging.
  void OnBeginDrag(engine::PointerEvent&) override {}
  void OnDrag(engine::PointerEvent&) override {}
  void OnEndDrag(engine::PointerEvent&) override {}

  // The range check the scroll view's value changes run.
  void UpdateCheck();
  // Whether a cell at `pos` (its y for Vertical, its x for Horizontal) lies
  // outside the view at the content's current position.
  bool IsOutRange(float pos) const;

  bool isInited() const { return m_isInited; }
  const std::vector<CellInfo>& cellInfos() const { return m_CellInfos; }
  int maxCount() const { return m_MaxCount; }
  int minIndex() const { return m_MinIndex; }
  int maxIndex() const { return m_MaxIndex; }
  engine::Vector2 cellSize() const { return {m_CellObjectWidth, m_CellObjectHeight}; }
  engine::Vector2 planeSize() const { return {m_PlaneWidth, m_PlaneHeight}; }
  engine::Vector2 contentSize() const { return {m_ContentWidth, m_ContentHeight}; }
  // Inactive objects ready for reuse; the last is taken first.
  const std::vector<engine::Ref<engine::SceneObject>>& pool() const { return poolsObj; }
  const ClickCallback& onClickCallBack() const { return m_FuncOnClickCallBack; }
  const ButtonClickCallback& onButtonClickCallBack() const { return m_FuncOnButtonClickCallBack; }

 protected:
  void OnDestroy() override;

 private:
  // The content's position and the viewport's size, as the range test reads them.
  struct Measure {
    engine::Vector2 position;
    engine::Vector2 view;
  };

  bool SetUp();
  std::string Where() const;
  // Anchors a Vertical view keeps: top-left, or the top edge stretched across;
  // Horizontal: top-left, or the left edge stretched down.
  void CheckAnchor(engine::UiRect& rect) const;
  engine::Vector3 PositionOf(int index) const;
  float AxisOf(const engine::Vector3& pos) const;
  Measure Measured() const;
  // Out above (left of) the view; out below (right of) it.
  bool OutBefore(const Measure& m, float pos) const;
  bool OutAfter(const Measure& m, float pos) const;
  // The cells' places run in index order along the scroll axis.
  bool Ordered() const;
  // [first, end): the cells in range, for cells placed in index order.
  void InRangeSpan(int* first, int* end) const;
  engine::SceneObject* GetPoolsObj();
  void SetPoolsObj(engine::SceneObject* obj);
  // Cell `index` takes an object from the pool unless it holds one, places
  // and names it and calls the fill callback; Release hands its object back.
  // Both are false when a hook or callback destroyed the view or laid out a
  // new list.
  bool Present(int index, uint64_t generation, bool inShowList);
  bool Release(int index, uint64_t generation);
  void Layout(int num, uint64_t generation);
  void Walk();
  // Calls the fill callback with the index read from the object's name.
  void Fill(engine::SceneObject* obj);
  bool Alive(uint64_t generation) const { return !IsDestroyed() && generation == generation_; }
  void TrackHeld(int index);

  FillCallback m_FuncCallBackFunc;
  ClickCallback m_FuncOnClickCallBack;
  ButtonClickCallback m_FuncOnButtonClickCallBack;

  engine::Ref<engine::UiRect> rectTrans;
  float m_PlaneWidth = 0, m_PlaneHeight = 0;
  float m_ContentWidth = 0, m_ContentHeight = 0;
  float m_CellObjectWidth = 0, m_CellObjectHeight = 0;
  engine::Ref<engine::SceneObject> m_Content;
  engine::Ref<engine::UiRect> m_ContentRectTrans;
  engine::Ref<engine::ScrollView> m_ScrollRect;
  bool m_isInited = false;
  bool m_IsInited = false;
  std::vector<CellInfo> m_CellInfos;
  int m_MaxCount = -1;
  int m_MinIndex = -1, m_MaxIndex = -1;
  std::vector<engine::Ref<engine::SceneObject>> poolsObj;

  // Every cell holding an object lies in [heldLo_, heldHi_] (none when lo > hi).
  int heldLo_ = 0, heldHi_ = -1;
  bool ordered_ = true;
  e_Direction layoutDirection_ = e_Direction::Horizontal;  // what ordered_ was found for
  uint64_t generation_ = 0;  // one per ShowList: a callback's ShowList ends the walk it ran in
  bool walking_ = false;
  bool walkAgain_ = false;  // a range check asked for while one ran
};

// Makes CircularScrollView known to object templates (idempotent).
void RegisterCircularScrollView();

}  // namespace shell
