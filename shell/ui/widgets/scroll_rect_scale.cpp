#include "shell/ui/widgets/scroll_rect_scale.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/log.h"
#include "engine/ui/events/input.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace shell {
namespace {

// The label and the position as ToString(Vector2) writes it, built on the
// stack: a zoom frame allocates nothing.
void LogPosition(const char* label, engine::Vector2 p) {
  char line[128];
  const int n = std::snprintf(line, sizeof line, "%s(%.2f, %.2f)", label, p.x, p.y);
  if (n > 0) engine::Log::Info(std::string_view(line, std::min(static_cast<size_t>(n), sizeof line - 1)));
}

}  // namespace

void ScrollRectScale::OnBeginDrag(engine::PointerEvent& event) {
  if (engine::Input::touchCount() <= 1) ScrollView::OnBeginDrag(event);
}

void ScrollRectScale::OnDrag(engine::PointerEvent& event) {
  const int touches = engine::Input::touchCount();
  if (touches >= 2) {
    touchNum_ = touches;
    return;
  }
  if (touches == 1 && touchNum_ >= 2) {
    // The finger left down starts the scrolling afresh from where it is.
    touchNum_ = 1;
    ScrollView::OnBeginDrag(event);
    return;
  }
  ScrollView::OnDrag(event);
}

void ScrollRectScale::Update() {
  if (engine::Input::touchCount() != 2) return;
  engine::UiRect* rect = content.Get();
  targetRect = rect;
  if (!rect) return;
  const engine::Touch t1 = engine::Input::GetTouch(0), t2 = engine::Input::GetTouch(1);
  if (t1.phase == engine::TouchStage::Began || t2.phase == engine::TouchStage::Began) {
    previousTouchPosition1_ = t1.position;
    previousTouchPosition2_ = t2.position;
    LogPosition("**previousTouchPosition1 = ", previousTouchPosition1_);
    LogPosition("**previousTouchPosition2 = ", previousTouchPosition2_);
  }
  if (t1.phase != engine::TouchStage::Moved && t2.phase != engine::TouchStage::Moved) return;
  const engine::Vector2 c1 = t1.position, c2 = t2.position;
  LogPosition("**curPosition1 = ", c1);
  LogPosition("**curPosition2 = ", c2);
  const float before = (previousTouchPosition1_ - previousTouchPosition2_).magnitude();
  if (before > 0) {
    engine::Vector2 m;
    const engine::Vector2 middle{(c1.x + c2.x) * 0.5f, (c1.y + c2.y) * 0.5f};
    const bool onPlane = engine::ScreenPoint::ToLocalPointInRectangle(*rect, middle, nullptr, &m);
    const float e = (c1 - c2).magnitude() / before;
    const engine::Vector3 scale = rect->localScale();
    const float sx = std::clamp(e * scale.x, minScale, maxScale);
    const float sy = std::clamp(e * scale.y, minScale, maxScale);
    if (sx != previousScale_) {
      previousScale_ = sx;
      rect->SetLocalScale({sx, sy, 1});
      // The content scales about its pivot; moving it by what the scaling
      // moved the point under the fingers keeps that point in place.
      if (onPlane)
        rect->SetAnchoredPosition(rect->anchoredPosition() +
                                  engine::Vector2{(scale.x - sx) * m.x, (scale.y - sy) * m.y});
    }
  }
  previousTouchPosition1_ = c1;
  previousTouchPosition2_ = c2;
}

}  // namespace shell
