#include "engine/ui_rect.h"

namespace engine {

Rect UiRect::parentRect() const {
  if (auto* p = dynamic_cast<const UiRect*>(parent())) return p->rect();
  return {};
}

Rect UiRect::rect() const {
  const Vector2 parentSize = parentRect().size();
  const Vector2 size = Vector2::Scale(parentSize, anchorMax - anchorMin) + sizeDelta;
  return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// The point of the parent's rectangle that anchoredPosition is measured from:
// inside the anchor box, at the pivot's fraction of it.
Vector2 UiRect::anchorReference() const {
  const Rect pr = parentRect();
  return pr.min() + Vector2::Scale(pr.size(), anchorMin + Vector2::Scale(anchorMax - anchorMin, pivot));
}

Vector3 UiRect::localPosition() const {
  const Vector2 p = anchorReference() + anchoredPosition;
  return {p.x, p.y, localPosition_.z};
}

void UiRect::SetLocalPosition(Vector3 p) {
  anchoredPosition = Vector2{p.x, p.y} - anchorReference();
  localPosition_.z = p.z;
}

Vector2 UiRect::offsetMin() const { return anchoredPosition - Vector2::Scale(sizeDelta, pivot); }

Vector2 UiRect::offsetMax() const {
  return anchoredPosition + Vector2::Scale(sizeDelta, Vector2::one() - pivot);
}

void UiRect::SetOffsetMin(Vector2 v) {
  const Vector2 delta = v - offsetMin();
  sizeDelta -= delta;
  anchoredPosition += Vector2::Scale(delta, Vector2::one() - pivot);
}

void UiRect::SetOffsetMax(Vector2 v) {
  const Vector2 delta = v - offsetMax();
  sizeDelta += delta;
  anchoredPosition += Vector2::Scale(delta, pivot);
}

void UiRect::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Vector2 parentSize = parentRect().size();
  if (axis == Axis::Horizontal)
    sizeDelta.x = size - parentSize.x * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - parentSize.y * (anchorMax.y - anchorMin.y);
}

void UiRect::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
  const float anchor = fromEnd ? 1.f : 0.f;
  float& aMin = vertical ? anchorMin.y : anchorMin.x;
  float& aMax = vertical ? anchorMax.y : anchorMax.x;
  aMin = aMax = anchor;
  (vertical ? sizeDelta.y : sizeDelta.x) = size;
  const float p = vertical ? pivot.y : pivot.x;
  (vertical ? anchoredPosition.y : anchoredPosition.x) = fromEnd ? -inset - size * (1 - p) : inset + size * p;
}

void UiRect::GetLocalCorners(Vector3 corners[4]) const {
  const Rect r = rect();
  corners[0] = {r.xMin(), r.yMin(), 0};
  corners[1] = {r.xMin(), r.yMax(), 0};
  corners[2] = {r.xMax(), r.yMax(), 0};
  corners[3] = {r.xMax(), r.yMin(), 0};
}

void UiRect::GetWorldCorners(Vector3 corners[4]) const {
  GetLocalCorners(corners);
  const Matrix4x4 m = localToWorldMatrix();
  for (int i = 0; i < 4; ++i) corners[i] = m.MultiplyPoint(corners[i]);
}

}  // namespace engine
