#pragma once
// A Transform laid out inside its parent's rectangle by anchors and pivot.
// The rectangle is kept up to date by the setters: a change that resizes it
// (or, through stretching anchors, its children) sends the dimension notice
// to the components of each resized object.
#include "engine/transform.h"

namespace engine {

class UiRect final : public Transform {
  APPCRADLE_OBJECT(UiRect, Transform)

 public:
  enum class Edge { Left, Right, Top, Bottom };
  enum class Axis { Horizontal, Vertical };

  UiRect();

  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 v);
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 v);
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 v);
  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 v);
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 v);

  // The rectangle in local space, relative to the pivot.
  Rect rect() const { return rect_; }
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);

  Vector3 localPosition() const override;
  void SetLocalPosition(Vector3 p) override;

  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // World-space corners: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector3 corners[4]) const;
  void GetLocalCorners(Vector3 corners[4]) const;

 protected:
  void ParentLayoutChanged(std::vector<std::weak_ptr<SceneObject>>* resized) override;

 private:
  friend class SceneObject;
  Rect parentRect() const;
  Vector2 anchorReference() const;
  Rect ComputeRect() const;
  // Sets the layout values at once, then lays out and notifies once.
  void SetLayout(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition, Vector2 sizeDelta);
  // Lays this rectangle and what hangs below it out again.
  void Relayout(std::vector<std::weak_ptr<SceneObject>>* resized);

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100, 100};
  Rect rect_;
};

}  // namespace engine
