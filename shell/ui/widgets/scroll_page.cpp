/*
 * Snaps a horizontal scroll view to evenly spaced points. InitComponent computes the points and
 * has to run before the rest has an effect. A drag's end or MoveScrollByIndex then picks a point
 * and GlideTo stores it as the target, which Update approaches frame by frame while m_lerp is set;
 * dragging clears m_lerp, so the glide never pulls against the finger.
 */
#include "shell/ui/widgets/scroll_page.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/controls/scroll_view.h"
#include "lua/stack.h"

namespace shell {

void ScrollPage::InitComponent(int childCount, int displayCount) {
  m_count = childCount;
  m_displayCount = displayCount;
  m_lerp = false;
  m_IsDrag = false;
  m_pagingPoints.assign(static_cast<size_t>(std::max(childCount, 0)), 0.f);
  m_scrollRect = sceneObject()->GetComponent<engine::ScrollView>();
  if (engine::ScrollView* view = m_scrollRect.Get()) {
    // Inertia would keep the view moving after the drag and disturb the glide in Update.
    view->inertia = false;
    view->SetHorizontalNormalizedPosition(0);
  } else {
    engine::Log::Error("ScrollPage on \"" + sceneObject()->name + "\": no ScrollView on it");
  }
  m_currentPointIndex = 0;
  const bool onePage = childCount > 1 && displayCount >= childCount;
  // With 5 items of which 3 show, the step is 1 / (5 - 3) = 0.5 and the points are 0, 0.5, 1, 1.5
  // and 2. The conditions keep the divisor above 0.
  m_StepLength = childCount > 1 && !onePage ? 1.f / static_cast<float>(childCount - displayCount) : 1.f;
  if (onePage) return;  // every point stays at 0
  for (size_t i = 0; i < m_pagingPoints.size(); ++i) m_pagingPoints[i] = m_StepLength * static_cast<float>(i);
}

bool ScrollPage::TryGetSiblingPointIndex(float cur, int* result) const {
  *result = -1;
  if (m_pagingPoints.empty()) return false;
  int best = 0;
  for (size_t i = 1; i < m_pagingPoints.size(); ++i)
    if (std::fabs(m_pagingPoints[i] - cur) < std::fabs(m_pagingPoints[static_cast<size_t>(best)] - cur))
      best = static_cast<int>(i);
  *result = std::min(best, std::max(m_count - m_displayCount, 0));
  return true;
}

float ScrollPage::Position() const {
  engine::ScrollView* view = m_scrollRect.Get();
  return view ? view->horizontalNormalizedPosition() : 0.f;
}

void ScrollPage::GlideTo(int index) {
  m_targetPoint = m_pagingPoints[static_cast<size_t>(index)];
  m_lerp = true;
}

void ScrollPage::MoveScrollByIndex(int index) {
  if (index < 0 || index >= static_cast<int>(m_pagingPoints.size()) || index == m_currentPointIndex) return;
  GlideTo(index);
  m_currentPointIndex = index;
}

void ScrollPage::BeginDrag() {
  // Stays -1 when there are no points, and m_startPointIndex takes that value.
  int nearest = -1;
  TryGetSiblingPointIndex(Position(), &nearest);
  m_startPointIndex = nearest;
  m_IsDrag = true;
}

void ScrollPage::EndDrag() {
  m_IsDrag = false;
  const float p = Position();
  const float h = m_StepLength * 0.5f;
  // With a step of 0.5 the limit is 0.25: letting go at -0.3 calls the script and starts no glide,
  // while -0.2 glides back to point 0. Without a function -0.3 does so too.
  if (p < 0 && std::fabs(p) > h && onOutFrontDel) {
    const lua::Function call = onOutFrontDel.Clone();  // the call may destroy this page
    call.Call();
    return;
  }
  if (p > 1 && p - 1 > h && onOutBehandDel) {
    const lua::Function call = onOutBehandDel.Clone();
    call.Call();
    return;
  }
  int idx = -1;
  if (!TryGetSiblingPointIndex(p, &idx)) return;
  GlideTo(idx);
  if (onDragEndDel && idx != m_currentPointIndex) {
    // Set before the call, so a script that asks for the current point gets the new one.
    m_currentPointIndex = idx;
    const lua::Function call = onDragEndDel.Clone();
    call.Call(idx);
  }
}

void ScrollPage::OnBeginDrag(engine::PointerEvent&) { BeginDrag(); }

void ScrollPage::OnDrag(engine::PointerEvent&) { Drag(); }

void ScrollPage::OnEndDrag(engine::PointerEvent&) { EndDrag(); }

void ScrollPage::Update() {
  if (!m_lerp) return;
  engine::ScrollView* view = m_scrollRect.Get();
  if (!view) {
    m_lerp = false;
    return;
  }
  const float p = view->horizontalNormalizedPosition();
  // Towards 0.5 from 0 the view goes to 0.05, then 0.095. The steps shrink and never quite arrive,
  // hence the tolerance that ends the glide.
  const float next = p + (m_targetPoint - p) * 0.1f;
  view->SetHorizontalNormalizedPosition(next);
  if (std::fabs(next - m_targetPoint) <= 0.001f) m_lerp = false;
}

}  // namespace shell
