#pragma once
// A ScrollView whose content two fingers scale: one finger scrolls as
// usual; with two touches down the view stops scrolling and each frame in
// which a finger moved scales the content by the change of the fingers'
// distance (between minScale and maxScale) around the point between them,
// which stays under the fingers. Lifting one of the two fingers hands the
// scrolling to the other from where it is, without a jump. More than two
// touches neither scroll nor scale.
//
// A frame whose previous finger distance is 0 (both touches at one point)
// gives no factor: it only takes the fingers' positions for the next one.
// The touches are the engine's (Input), wherever they are on the screen.
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/controls/scroll_view.h"

namespace shell {

class ScrollRectScale : public engine::ScrollView {
  APPCRADLE_OBJECT(ScrollRectScale, engine::ScrollView)

 public:
  float minScale = 0.5f;
  float maxScale = 2;
  bool use = true;                         // kept for the scripts, not applied
  float zoomSpeed = 0.9f;                  // kept for the scripts, not applied
  engine::Ref<engine::UiRect> targetRect;  // the content, taken at every zoom frame

  void OnBeginDrag(engine::PointerEvent& event) override;
  void OnDrag(engine::PointerEvent& event) override;
  void Update() override;

  int touchNum() const { return touchNum_; }
  float previousScale() const { return previousScale_; }
  engine::Vector2 previousTouchPosition1() const { return previousTouchPosition1_; }
  engine::Vector2 previousTouchPosition2() const { return previousTouchPosition2_; }

 private:
  int touchNum_ = 0;
  engine::Vector2 previousTouchPosition1_{};
  engine::Vector2 previousTouchPosition2_{};
  float previousScale_ = -1;
};

}  // namespace shell
