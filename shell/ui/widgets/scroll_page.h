#pragma once
// Snap points for the horizontal ScrollView on the same object: with
// m_count items of which m_displayCount show at once, point i sits at
// i / (m_count - m_displayCount) of the normalized position (points past
// the last full page lie beyond 1). When a drag ends the view glides to
// the nearest point and onDragEndDel gets the point's index when it
// changed; a drag let go more than half a step past either end goes to
// onOutFrontDel or onOutBehandDel instead, when they are set.
//
// Every item visible at once (m_displayCount at least m_count, more than
// one item) is a single page: step 1 and every point at 0. The glide moves
// a tenth of the way each frame until within 0.001 of the point.
#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/events/event_handlers.h"
#include "lua/value.h"

namespace engine {
class ScrollView;
}

namespace shell {

class ScrollPage : public engine::Behaviour,
                   public engine::BeginDragHandler,
                   public engine::DragHandler,
                   public engine::EndDragHandler {
  APPCRADLE_OBJECT(ScrollPage, engine::Behaviour)

 public:
  lua::Function onDragEndDel;    // (index): the snap point a drag ended at
  lua::Function onOutFrontDel;   // (): a drag let go past the left end
  lua::Function onOutBehandDel;  // (): a drag let go past the right end

  void InitComponent(int childCount, int displayCount);
  // The point nearest to `cur` (the lower index on a tie), no further than
  // m_count - m_displayCount; false (and -1) without points.
  bool TryGetSiblingPointIndex(float cur, int* result) const;
  // Glides to point `index` without a callback; the current point, or one
  // outside the points, is ignored.
  void MoveScrollByIndex(int index);

  void OnBeginDrag(engine::PointerEvent& event) override;
  void OnDrag(engine::PointerEvent& event) override;
  void OnEndDrag(engine::PointerEvent& event) override;
  // The script forms: the event's data is not read.
  void BeginDrag();
  void Drag() { m_lerp = false; }
  void EndDrag();

  void Update() override;

  bool IsDrag() const { return m_IsDrag; }
  int count() const { return m_count; }
  int displayCount() const { return m_displayCount; }
  bool lerping() const { return m_lerp; }
  const std::vector<float>& pagingPoints() const { return m_pagingPoints; }
  float stepLength() const { return m_StepLength; }
  int startPointIndex() const { return m_startPointIndex; }
  int currentPointIndex() const { return m_currentPointIndex; }
  float targetPoint() const { return m_targetPoint; }

 private:
  float Position() const;
  void GlideTo(int index);

  int m_count = 0;
  int m_displayCount = 0;
  bool m_lerp = false;
  engine::Ref<engine::ScrollView> m_scrollRect;
  std::vector<float> m_pagingPoints;
  float m_StepLength = 1;
  int m_startPointIndex = 0;
  int m_currentPointIndex = 0;
  float m_targetPoint = 0;
  bool m_IsDrag = false;
};

}  // namespace shell
