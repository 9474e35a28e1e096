/*
 * Computes a rectangle from its parent's rectangle, two anchors, a pivot, a position and a size
 * delta. Every layout setter ends in SetLayout, which stores the values, recomputes through
 * Relayout and then sends the resize notices. Relayout caches the result in rect_ before it
 * descends, because children read their parent's rect_ and not its anchors. The local x and y are
 * derived on demand from the anchors and anchoredPosition_; only z is taken from the stored
 * localPosition_.
 */
#include "engine/ui_rect.h"

#include "engine/scene_object.h"

namespace engine {

UiRect::UiRect() {
  isUiRect_ = true;
  rect_ = ComputeRect();
}

// With no parent, or one that is a plain Transform, the result is a default Rect.
Rect UiRect::parentRect() const {
  if (auto* p = dynamic_cast<const UiRect*>(parent())) return p->rect_;
  return {};
}

// Anchors give a share of the parent's size and sizeDelta_ is added to it. In a parent 400 wide,
// anchors 0.25 to 0.75 and a delta of 100 give 200 + 100 = 300; a pivot of 0.5 then puts the left
// edge at -150.
Rect UiRect::ComputeRect() const {
  const Vector2 parentSize = parentRect().size();
  const Vector2 size = Vector2::Scale(parentSize, anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

// The point of the parent's rectangle that anchoredPosition is measured from:
// inside the anchor box, at the pivot's fraction of it.
Vector2 UiRect::anchorReference() const {
  const Rect pr = parentRect();
  return pr.min() + Vector2::Scale(pr.size(), anchorMin_ + Vector2::Scale(anchorMax_ - anchorMin_, pivot_));
}

void UiRect::Relayout(std::vector<std::weak_ptr<SceneObject>>* resized) {
  const Rect before = rect_;
  rect_ = ComputeRect();
  MarkWorldDirty();  // the local position is read against the parent's rectangle
  // Only a change of size is collected. A new pivot alone shifts the rectangle without a notice,
  // yet the children are still laid out again below.
  if (rect_.size() != before.size() && sceneObject()) resized->push_back(sceneObject()->shared());
  // Children depend on this rectangle alone, so an unchanged one ends the descent.
  if (rect_ == before) return;
  // The children's positions (and stretched sizes) are read against ours.
  for (int i = 0; i < childCount(); ++i)
    if (auto* child = dynamic_cast<UiRect*>(GetChild(i))) child->Relayout(resized);
}

void UiRect::ParentLayoutChanged(std::vector<std::weak_ptr<SceneObject>>* resized) { Relayout(resized); }

void UiRect::SetLayout(Vector2 aMin, Vector2 aMax, Vector2 piv, Vector2 pos, Vector2 size) {
  if (aMin == anchorMin_ && aMax == anchorMax_ && piv == pivot_ && pos == anchoredPosition_ && size == sizeDelta_)
    return;
  // anchoredPosition_ takes no part in ComputeRect, so a pure move only marks the world matrix
  // dirty.
  const bool layoutChanged = aMin != anchorMin_ || aMax != anchorMax_ || piv != pivot_ || size != sizeDelta_;
  anchorMin_ = aMin;
  anchorMax_ = aMax;
  pivot_ = piv;
  anchoredPosition_ = pos;
  sizeDelta_ = size;
  if (!layoutChanged) {
    MarkWorldDirty();
    return;
  }
  std::vector<std::weak_ptr<SceneObject>> resized;
  Relayout(&resized);
  // Notices go out after the whole subtree is laid out, so a listener sees final rectangles.
  NotifyResized(resized);
}

void UiRect::SetAnchorMin(Vector2 v) { SetLayout(v, anchorMax_, pivot_, anchoredPosition_, sizeDelta_); }
void UiRect::SetAnchorMax(Vector2 v) { SetLayout(anchorMin_, v, pivot_, anchoredPosition_, sizeDelta_); }
void UiRect::SetPivot(Vector2 v) { SetLayout(anchorMin_, anchorMax_, v, anchoredPosition_, sizeDelta_); }
void UiRect::SetAnchoredPosition(Vector2 v) { SetLayout(anchorMin_, anchorMax_, pivot_, v, sizeDelta_); }
void UiRect::SetSizeDelta(Vector2 v) { SetLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_, v); }

Vector3 UiRect::localPosition() const {
  const Vector2 p = anchorReference() + anchoredPosition_;
  return {p.x, p.y, localPosition_.z};
}

void UiRect::SetLocalPosition(Vector3 p) {
  // Inverse of localPosition(): the anchors stay and the anchored position absorbs the move, so
  // the size cannot change.
  const Vector2 anchored = Vector2{p.x, p.y} - anchorReference();
  if (anchored == anchoredPosition_ && p.z == localPosition_.z) return;
  anchoredPosition_ = anchored;
  localPosition_.z = p.z;
  MarkWorldDirty();
}

Vector2 UiRect::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 UiRect::offsetMax() const { return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one() - pivot_); }

// Moves the lower-left corner and keeps the upper-right one. With offsets -50 and 50 and pivot
// 0.5, setting -30 gives delta 20, position 10 and size delta 80, so offsetMax is still 10 + 40 =
// 50.
void UiRect::SetOffsetMin(Vector2 v) {
  const Vector2 delta = v - offsetMin();
  SetLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_ + Vector2::Scale(delta, Vector2::one() - pivot_),
            sizeDelta_ - delta);
}

void UiRect::SetOffsetMax(Vector2 v) {
  const Vector2 delta = v - offsetMax();
  SetLayout(anchorMin_, anchorMax_, pivot_, anchoredPosition_ + Vector2::Scale(delta, pivot_), sizeDelta_ + delta);
}

void UiRect::SetSizeWithCurrentAnchors(Axis axis, float size) {
  const Vector2 parentSize = parentRect().size();
  Vector2 delta = sizeDelta_;
  // ComputeRect solved for the delta: a width of 300 in a parent 400 wide with anchors 0.25 to
  // 0.75 needs 300 - 200 = 100.
  if (axis == Axis::Horizontal) delta.x = size - parentSize.x * (anchorMax_.x - anchorMin_.x);
  else delta.y = size - parentSize.y * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(delta);
}

void UiRect::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
  const bool vertical = edge == Edge::Top || edge == Edge::Bottom;
  const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
  const float anchor = fromEnd ? 1.f : 0.f;
  Vector2 aMin = anchorMin_, aMax = anchorMax_, delta = sizeDelta_, pos = anchoredPosition_;
  (vertical ? aMin.y : aMin.x) = anchor;
  (vertical ? aMax.y : aMax.x) = anchor;
  (vertical ? delta.y : delta.x) = size;
  // Both anchors now lie on one edge, so the delta is the size itself. For Right with inset 10,
  // size 100 and pivot 0.5 the position is -10 - 50 = -60, which puts the right edge 10 inside the
  // parent's.
  const float p = vertical ? pivot_.y : pivot_.x;
  (vertical ? pos.y : pos.x) = fromEnd ? -inset - size * (1 - p) : inset + size * p;
  SetLayout(aMin, aMax, pivot_, pos, delta);
}

void UiRect::GetLocalCorners(Vector3 corners[4]) const {
  const Rect r = rect_;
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
