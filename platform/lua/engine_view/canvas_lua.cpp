// Script face of RenderTexture and the screen-point helpers; Canvas and
// Camera are made from their descriptions (engine/ui/canvas_components.cpp).
#include "lua/engine_view/canvas_lua.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/render_texture.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace lua {

namespace {

using namespace engine;

const UiRect& RectOf(const Transform* transform, const char* function) {
  const auto* rect = dynamic_cast<const UiRect*>(transform);
  if (!rect)
    throw std::runtime_error(std::string("ScreenPoint.") + function +
                             ": the first argument must be a UI object's transform");
  return *rect;
}

}  // namespace

void BindCanvas(State& state) {
  // Made and owned by native code (scripts hold engine objects weakly).
  Class<RenderTexture>(state, "RenderTexture")
      .Base<Object>()
      .Property("width", &RenderTexture::width)
      .Property("height", &RenderTexture::height)
      .Property("camera", &RenderTexture::camera);

  StaticClass(state, "ScreenPoint")
      .Function("RectangleContains",
                [](const Transform* rect, Vector2 point, const Camera* camera) {
                  return ScreenPoint::RectangleContains(RectOf(rect, "RectangleContains"), point, camera);
                })
      .Function("RectangleContains",
                [](const Transform* rect, Vector2 point) {
                  return ScreenPoint::RectangleContains(RectOf(rect, "RectangleContains"), point, nullptr);
                })
      // The point in the rect's local space, or nil when its plane is edge-on.
      .Function(
          "ToLocalPointInRectangle",
          [](const Transform* rect, Vector2 point, const Camera* camera) -> std::optional<Vector2> {
            Vector2 local;
            if (!ScreenPoint::ToLocalPointInRectangle(RectOf(rect, "ToLocalPointInRectangle"), point, camera, &local))
              return std::nullopt;
            return local;
          });
}

}  // namespace lua
