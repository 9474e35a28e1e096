#pragma once
// What an event handler is told. `UiEvent` is the base of every event's
// data (selection, submit, cancel); `AxisEvent` carries a move;
// `PointerEvent` follows one pointer (a finger or the mouse) from press to
// release. The event system owns the data and reuses it between frames:
// handlers read it during the call, they do not keep it.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Camera;
class EventSystem;
class Graphic;
class SceneObject;

struct UiEvent {
  EventSystem* eventSystem = nullptr;
  // A handler that used the event stops it from reaching further handlers
  // where the event system gives it to several (selection, submit).
  bool used = false;
  void Use() { used = true; }
  virtual ~UiEvent() = default;
};

enum class MoveDirection { Left, Up, Right, Down, None };

struct AxisEvent : UiEvent {
  Vector2 moveVector{};
  MoveDirection moveDirection = MoveDirection::None;
};

// What a screen position hit: the top-most graphic first.
struct RaycastHit {
  Ref<SceneObject> object;
  Ref<Graphic> graphic;
  Ref<Camera> camera;    // the canvas's camera; null for an overlay canvas
  int sortingOrder = 0;  // of the canvas
  int depth = 0;         // drawing order within the canvas: higher is on top
  Vector2 screenPosition{};
  bool valid() const { return object.Get() != nullptr; }
};

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct PointerEvent : UiEvent {
  // Touches: the finger id. Mouse: -1 left, -2 right, -3 middle.
  int pointerId = -1;
  PointerButton button = PointerButton::Left;
  Vector2 position{};       // screen pixels, (0, 0) bottom-left
  Vector2 delta{};          // since the last frame
  Vector2 pressPosition{};  // where the press began
  Vector2 scrollDelta{};
  int clickCount = 0;    // 1, 2, ... for quick successive clicks
  double clickTime = 0;  // engine time of the last click (unscaled seconds)
  bool dragging = false;
  bool clickPending = false;
  bool useDragThreshold = true;

  Ref<SceneObject> pointerEnter;    // the object the pointer is over
  Ref<SceneObject> pointerPress;    // the object that took the press
  Ref<SceneObject> pressHitObject;  // the object hit at the press, handler or not
  Ref<SceneObject> lastPress;
  Ref<SceneObject> pointerDrag;  // the object being dragged
  Ref<Camera> pressEventCamera;
  Ref<Camera> enterEventCamera;
  RaycastHit currentHit;
  RaycastHit pressHit;
  std::vector<Ref<SceneObject>> hovered;  // entered objects, innermost first

  bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
  bool IsScrolling() const { return scrollDelta.x != 0 || scrollDelta.y != 0; }
};

}  // namespace engine
