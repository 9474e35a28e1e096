/*
 * Turns a horizontal scroll view into pages and steers it between them. LoopRectInit has to run
 * first: it finds the view, computes the page positions and wires the buttons. After that, drags
 * and buttons only choose a page, leaving its index in nowindex and its position in m_targetPos,
 * while Update moves the view there and reports the change to the script.
 */
#include "shell/ui/widgets/my_scroll_rect_helper.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/ui/controls/button.h"
#include "engine/ui/controls/scroll_view.h"
#include "lua/stack.h"

namespace shell {
namespace {

// The index of the value nearest to `p`; the lower index on a tie.
int Nearest(const std::vector<float>& values, float p) {
  int best = 0;
  for (size_t i = 1; i < values.size(); ++i)
    if (std::fabs(values[i] - p) < std::fabs(values[static_cast<size_t>(best)] - p)) best = static_cast<int>(i);
  return best;
}

}  // namespace

void MyScrollRectHelper::LoopRectInit() {
  sRect = sceneObject()->GetComponent<engine::ScrollView>();
  if (!sRect.Get()) engine::Log::Error("MyScrollRectHelper on \"" + sceneObject()->name + "\": no ScrollView on it");
  engine::SceneObject* list = listItem.Get();
  const int n = list ? list->transform()->childCount() : 0;
  // Counts from 0: 30 children at 10 to a page give 2, and the positions below become 0, 0.5 and
  // 1. An empty list gives -1.
  pageIndex_ = static_cast<float>(n / std::max(pageCount, 1) - 1);
  engine::Log::Info("listItem.transform.childCoun--" + std::to_string(n));
  engine::Log::Info("pageIndex--" + std::to_string(static_cast<int>(pageIndex_)));
  // Computed afresh: a second set-up does not add the pages again.
  listPageValue_.assign(1, 0.f);
  if (n > 0)
    for (int k = 1; static_cast<float>(k) <= pageIndex_; ++k)
      listPageValue_.push_back(static_cast<float>(k) / pageIndex_);
  smooting = normalSpeed;
  if (listPageValue_.size() > 1) {
    // The view is held weakly: the buttons may outlive it.
    engine::Ref<MyScrollRectHelper> self(this);
    if (engine::Button* next = nextPage.Get()) {
      // Without this a second set-up would add a second listener, and one press would step two
      // pages.
      next->onClick.RemoveAllListeners();
      next->onClick.AddListener([self] {
        if (MyScrollRectHelper* h = self.Get()) h->BtnRightGo();
      });
    }
    if (engine::Button* pre = prePage.Get()) {
      pre->onClick.RemoveAllListeners();
      pre->onClick.AddListener([self] {
        if (MyScrollRectHelper* h = self.Get()) h->BtnLeftGo();
      });
    }
  }
  isInit_ = true;
}

void MyScrollRectHelper::Clear() {
  engine::SceneObject* list = listItem.Get();
  if (list) {
    list->SetActive(false);
    for (engine::Transform* child : list->transform()->children()) engine::Object::Destroy(child->sceneObject());
  }
  listPageValue_.assign(1, 0.f);
  if (list) list->SetActive(true);
}

float MyScrollRectHelper::Position() const {
  engine::ScrollView* view = sRect.Get();
  return view ? view->horizontalNormalizedPosition() : 0.f;
}

void MyScrollRectHelper::GoTo(float index) {
  // Clear leaves pageIndex_ as it was but keeps a single position, so the size is a bound too. For
  // an empty list the bound is -1, which the outer max below raises to 0.
  const float last = std::min(pageIndex_, static_cast<float>(listPageValue_.size()) - 1);
  nowindex = std::max(0.f, std::min(index, last));
  m_targetPos = listPageValue_[static_cast<size_t>(nowindex)];
}

void MyScrollRectHelper::BtnLeftGo() { GoTo(nowindex - 1); }

void MyScrollRectHelper::BtnRightGo() { GoTo(nowindex + 1); }

void MyScrollRectHelper::BeginDrag() {
  isDrag_ = true;
  beginDragPos_ = Position();
}

void MyScrollRectHelper::EndDrag() {
  isDrag_ = false;
  const float p = Position();
  // With pages at 0, 0.5 and 1, a drag from 0 to 0.12 counts as 0.27 and turns to page 1; one to
  // 0.08 counts as 0.23 and falls back.
  endDragPos_ = p > beginDragPos_ ? p + sensitivity : p - sensitivity;
  const int page = Nearest(listPageValue_, endDragPos_);
  m_targetPos = listPageValue_[static_cast<size_t>(page)];
  nowindex = static_cast<float>(page);
}

void MyScrollRectHelper::OnBeginDrag(engine::PointerEvent&) { BeginDrag(); }

void MyScrollRectHelper::OnEndDrag(engine::PointerEvent&) { EndDrag(); }

void MyScrollRectHelper::Update() {
  if (!isDrag_ && isInit_) {
    if (engine::ScrollView* view = sRect.Get()) {
      const float p = view->horizontalNormalizedPosition();
      // At speed 5 a frame of 0.02 s covers a tenth of the remaining way. A frame of 0.3 s would
      // give 1.5; the clamp lands it on the target instead of beyond.
      const float step = std::clamp(engine::Time::deltaTime() * smooting, 0.f, 1.f);
      view->SetHorizontalNormalizedPosition(p + (m_targetPos - p) * step);
    }
  }
  if (nowindex != lastindex && onValueChanged) {
    // Stored before the call, so one change is reported once. While no function is set lastindex
    // stays behind, and a function set later still hears of the change.
    lastindex = nowindex;
    // A copy: the call may destroy this helper, and its function with it.
    const lua::Function call = onValueChanged.Clone();
    call.Call();
  }
}

}  // namespace shell
