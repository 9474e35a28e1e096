/*
 * Converts between screen points and points on a rectangle's plane. RectangleContains builds on
 * the local conversion, which builds on the world one, so a plane seen edge-on makes all three
 * return false. Output pointers may be null and are written only on success.
 */
#include "engine/ui/screen_point.h"

#include <cmath>

#include "engine/ui/camera.h"
#include "engine/ui_rect.h"

namespace engine::ScreenPoint {
namespace {
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

bool ToWorldPointInRectangle(const UiRect& rect, Vector2 screenPoint, const Camera* camera, Vector3* worldPoint) {
  const Vector3 origin =
      camera ? camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0}) : Vector3{screenPoint.x, screenPoint.y, 0};
  const Vector3 direction = camera ? camera->forward() : Vector3{0, 0, 1};
  const Vector3 normal = rect.rotation() * Vector3{0, 0, 1};
  const float facing = Dot(direction, normal);
  // Close to parallel, the division below would blow up or divide by zero.
  if (std::fabs(facing) < 1e-6f) return false;
  // Solves for the t at which origin + direction * t meets the plane. Without a camera, point (10,
  // 20) and an unrotated rect at z = 5 give facing 1 and t = 5, hence (10, 20, 5).
  const float t = Dot(rect.position() - origin, normal) / facing;
  if (worldPoint) *worldPoint = origin + direction * t;
  return true;
}

bool ToLocalPointInRectangle(const UiRect& rect, Vector2 screenPoint, const Camera* camera, Vector2* localPoint) {
  Vector3 world;
  if (!ToWorldPointInRectangle(rect, screenPoint, camera, &world)) return false;
  const Vector3 local = rect.InverseTransformPoint(world);
  if (localPoint) *localPoint = {local.x, local.y};
  return true;
}

bool RectangleContains(const UiRect& rect, Vector2 screenPoint, const Camera* camera) {
  Vector2 local;
  return ToLocalPointInRectangle(rect, screenPoint, camera, &local) && rect.rect().Contains(local);
}

Vector2 FromWorldPoint(const Camera* camera, Vector3 worldPoint) {
  if (!camera) return {worldPoint.x, worldPoint.y};
  const Vector3 screen = camera->WorldToScreenPoint(worldPoint);
  return {screen.x, screen.y};
}

}  // namespace engine::ScreenPoint
