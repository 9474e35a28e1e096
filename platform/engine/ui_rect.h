#pragma once
// A Transform laid out inside its parent's rectangle by anchors and pivot.
#include "engine/transform.h"

namespace engine {

class UiRect final : public Transform {
  APPCRADLE_OBJECT(UiRect, Transform)

 public:
  enum class Edge { Left, Right, Top, Bottom };
  enum class Axis { Horizontal, Vertical };

  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition;
  Vector2 sizeDelta{100, 100};

  // The rectangle in local space, relative to the pivot.
  Rect rect() const;
  Vector2 offsetMin() const;
  Vector2 offsetMax() const;
  void SetOffsetMin(Vector2 v);
  void SetOffsetMax(Vector2 v);
  Vector3 anchoredPosition3D() const { return {anchoredPosition.x, anchoredPosition.y, localPosition_.z}; }

  Vector3 localPosition() const override;
  void SetLocalPosition(Vector3 p) override;

  void SetSizeWithCurrentAnchors(Axis axis, float size);
  void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
  // World-space corners: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vector3 corners[4]) const;
  void GetLocalCorners(Vector3 corners[4]) const;

 private:
  friend class SceneObject;
  Rect parentRect() const;
  Vector2 anchorReference() const;
};

}  // namespace engine
