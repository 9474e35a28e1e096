#pragma once
// Screen points against UI rectangles. `camera` is the camera the rect's
// canvas is seen through (Canvas::eventCamera()); null for an overlay,
// whose world units are screen pixels. A screen point is cast along the
// camera's forward axis (+z without one) onto the rect's plane, wherever
// the plane lies along that line.
#include "engine/math.h"

namespace engine {

class Camera;
class UiRect;

namespace ScreenPoint {

// False when the rect's plane is edge-on to the line of sight.
bool ToWorldPointInRectangle(const UiRect& rect, Vector2 screenPoint, const Camera* camera, Vector3* worldPoint);
// The point in the rect's local space (relative to its pivot).
bool ToLocalPointInRectangle(const UiRect& rect, Vector2 screenPoint, const Camera* camera, Vector2* localPoint);
// Inside rect() in local space: the left and bottom edges count, the right
// and top ones do not.
bool RectangleContains(const UiRect& rect, Vector2 screenPoint, const Camera* camera = nullptr);
// Where a world point shows on the screen.
Vector2 FromWorldPoint(const Camera* camera, Vector3 worldPoint);

}  // namespace ScreenPoint
}  // namespace engine
