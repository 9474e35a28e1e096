#pragma once
// A viewport showing part of a larger content that the user drags, flings
// and scrolls with the wheel. The content is a UiRect under the viewport
// (the view's own rectangle when `viewport` is not set); its bounds are
// read in the viewport's local space.
//
// Movement: Unrestricted lets the content go anywhere; Elastic lets it be
// pulled past an edge against a growing resistance and springs it back
// (in about `elasticity` seconds); Clamped keeps it inside. After a drag
// the content glides on with its velocity when `inertia` is set, slowing
// to `decelerationRate` of its speed per second. All of it runs in
// LateUpdate on unscaled time. The view keeps the content's position and
// speed in double precision, and a glide covers the same distance at any
// frame rate, so a list millions of pixels long moves as smoothly at its
// end as at its start (the UiRect holds the position rounded to a float).
//
// normalizedPosition: x 0 = the content's left edge at the view's left
// edge, 1 = its right edge at the view's right edge; y 0 = bottom edge at
// the bottom, 1 = top edge at the top. onValueChanged reports it whenever
// the content, the view or the position changed in a frame.
//
// The drag handlers are virtual: derived views (recycling lists, pages,
// pinch zoom) override them and call these to keep the scrolling.
#include <array>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/math.h"
#include "engine/ui/controls/scroll_physics.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {

class Scrollbar;
class UiRect;

class ScrollView : public Behaviour,
                   public InitialisePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
  APPCRADLE_OBJECT(ScrollView, Behaviour)

 public:
  enum class MovementType { Unrestricted, Elastic, Clamped };

  Ref<UiRect> content;
  Ref<UiRect> viewport;  // null: the view's own rectangle
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;
  Event<Vector2> onValueChanged;

  // Bound scrollbars follow the position and move it when dragged.
  Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.Get(); }
  void SetHorizontalScrollbar(Scrollbar* bar);
  Scrollbar* verticalScrollbar() const { return verticalScrollbar_.Get(); }
  void SetVerticalScrollbar(Scrollbar* bar);

  Vector2 velocity() const { return {static_cast<float>(velocity_[0]), static_cast<float>(velocity_[1])}; }
  void SetVelocity(Vector2 v) { velocity_ = {v.x, v.y}; }
  // Ends inertia and spring-back at once (a drag in progress goes on).
  void StopMovement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
  void SetNormalizedPosition(Vector2 value);
  float horizontalNormalizedPosition() const;
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
  float verticalNormalizedPosition() const;
  void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }

  // The viewport in use: `viewport`, else this object's rectangle.
  UiRect* viewRect() const;
  // Viewport and content bounds as of now, in the viewport's local space
  // (the content's grown to the view's size, see ScrollPhysics).
  ScrollPhysics::Bounds viewBounds() const;
  ScrollPhysics::Bounds contentBounds() const;

  void OnInitialisePotentialDrag(PointerEvent& event) override;
  void OnBeginDrag(PointerEvent& event) override;
  void OnDrag(PointerEvent& event) override;
  void OnEndDrag(PointerEvent& event) override;
  // Wheel up (positive y) moves the content down, showing what lies above;
  // a view that scrolls along one axis only takes the larger wheel axis.
  void OnScroll(PointerEvent& event) override;

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

 protected:
  // Every move of the content goes through here (enabled axes only).
  virtual void SetContentAnchoredPosition(Vector2 position);
  // The content's position in double precision: what the view last put
  // there, or the UiRect's when something else moved it since.
  using Precise = std::array<double, 2>;
  Precise PrecisePosition() const;
  void SetPrecisePosition(Precise position);
  // Only the left button (or a touch) scrolls.
  bool MayDrag(const PointerEvent& event) const;

 private:
  void SetNormalizedPosition(float value, int axis);
  // The pointer in the viewport's local space; false off the rectangle's plane.
  bool LocalCursor(const PointerEvent& event, Vector2* local) const;
  void Measure();
  // What keeps the measured content over the view after moving it by
  // `delta` (zero for Unrestricted).
  Vector2 OffsetFor(Vector2 delta) const;
  void UpdateScrollbars(Vector2 offset);
  void ListenToScrollbars();
  void StopListeningToScrollbars();

  Ref<Scrollbar> horizontalScrollbar_;
  Ref<Scrollbar> verticalScrollbar_;
  uint64_t horizontalListener_ = 0;
  uint64_t verticalListener_ = 0;

  Precise velocity_{};
  bool dragging_ = false;
  bool scrolling_ = false;  // a wheel scroll this frame: the spring back is slower
  Vector2 pointerStartLocal_;
  Precise contentStartPosition_{};
  // What the view last wrote to the content, exactly and as the UiRect holds it.
  Precise precise_{};
  Vector2 written_;
  bool haveWritten_ = false;
  Precise lastPosition_{};  // at the end of the last LateUpdate

  // Measured this frame, and what the last report saw.
  ScrollPhysics::Bounds view_;
  ScrollPhysics::Bounds content_;
  ScrollPhysics::Bounds prevView_;
  ScrollPhysics::Bounds prevContent_;
  Vector2 prevPosition_;
  bool havePrev_ = false;
};

}  // namespace engine
