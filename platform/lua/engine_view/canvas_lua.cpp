// Script face of Canvas, Camera, RenderTexture and the screen-point helpers.
#include "lua/engine_view/canvas_lua.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/transform.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/render_texture.h"
#include "engine/ui/screen_point.h"
#include "engine/ui_rect.h"

namespace lua {

namespace {

using namespace engine;

// Narrows a transform to its rect by dynamic_cast, so a null pointer and a transform that is no
// UiRect end in the same error, which names the ScreenPoint function called. The result refers to
// the caller's object and owns nothing.
const UiRect& RectOf(const Transform* transform, const char* function) {
  const auto* rect = dynamic_cast<const UiRect*>(transform);
  if (!rect)
    throw std::runtime_error(std::string("ScreenPoint.") + function + ": the first argument must be a UI object's transform");
  return *rect;
}

}  // namespace

// Needs Behaviour and Object to be bound already, as the classes here name them as bases. Enum
// entries pair the script's names with the native values, so a new enumerator stays unknown to
// scripts until it is listed here.
void BindCanvas(State& state) {
  Class<Canvas>(state, "Canvas")
      .Base<Behaviour>()
      .Property("renderMode", &Canvas::renderMode)
      .Property("worldCamera", &Canvas::worldCamera)
      .Property("planeDistance", &Canvas::planeDistance)
      .Property("sortingOrder", &Canvas::sortingOrder)
      .Property("scaleMode", &Canvas::scaleMode)
      // Reads the factor in use; writes the constant one.
      .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::SetScaleFactor)
      .Property("referenceResolution", &Canvas::referenceResolution)
      .Property("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Property("isRootCanvas", &Canvas::isRootCanvas)
      .Property("rootCanvas", &Canvas::rootCanvas)
      .Method("UpdateLayout", &Canvas::UpdateLayout)
      .Enum<Canvas::RenderMode>("RenderMode", {{"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay},
                                               {"ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera},
                                               {"WorldSpace", Canvas::RenderMode::WorldSpace}})
      .Enum<Canvas::ScaleMode>("ScaleMode", {{"ConstantPixelSize", Canvas::ScaleMode::ConstantPixelSize},
                                             {"ScaleWithScreenSize", Canvas::ScaleMode::ScaleWithScreenSize}});

  // Made and owned by native code (scripts hold engine objects weakly).
  Class<RenderTexture>(state, "RenderTexture")
      .Base<Object>()
      .Property("width", &RenderTexture::width)
      .Property("height", &RenderTexture::height)
      .Property("camera", &RenderTexture::camera);

  Class<Camera>(state, "Camera")
      .Base<Behaviour>()
      .Property("orthographicSize", &Camera::orthographicSize)
      .Property("depth", &Camera::depth)
      .Property("cullingMask", &Camera::cullingMask)
      .Property("pixelWidth", &Camera::pixelWidth)
      .Property("pixelHeight", &Camera::pixelHeight)
      .Property("aspect", &Camera::aspect)
      .Property(
          "targetTexture",
          [](Camera& c) -> std::shared_ptr<RenderTexture> {
            // The camera hands out a raw pointer. shared_from_this joins the ownership that
            // already exists, where a new shared_ptr built from the pointer would delete the
            // texture a second time. It returns the base type, hence the cast, and it requires
            // that a shared_ptr already owns the texture. A camera without a target gives null.
            RenderTexture* t = c.targetTexture();
            return t ? std::static_pointer_cast<RenderTexture>(t->shared_from_this()) : nullptr;
          },
          [](Camera& c, std::shared_ptr<RenderTexture> t) { c.SetTargetTexture(std::move(t)); })
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Method("SeesLayer", &Camera::SeesLayer)
      .StaticProperty("main", &Camera::main);

  // A table of plain functions with no instances. RectangleContains has two forms, told apart by
  // their arguments, while ToLocalPointInRectangle has only the form with a camera parameter.
  StaticClass(state, "ScreenPoint")
      .Function("RectangleContains",
                [](const Transform* rect, Vector2 point, const Camera* camera) {
                  return ScreenPoint::RectangleContains(RectOf(rect, "RectangleContains"), point, camera);
                })
      .Function("RectangleContains",
                [](const Transform* rect, Vector2 point) {
                  // The short form is the long one with a null camera, so both share one native
                  // test.
                  return ScreenPoint::RectangleContains(RectOf(rect, "RectangleContains"), point, nullptr);
                })
      // The point in the rect's local space, or nil when its plane is edge-on.
      .Function("ToLocalPointInRectangle",
                [](const Transform* rect, Vector2 point, const Camera* camera) -> std::optional<Vector2> {
                  // Filled through the out parameter and handed on only when the call succeeds. On
                  // failure the script gets nil instead of a meaningless point, so it must test
                  // the result before reading x or y.
                  Vector2 local;
                  if (!ScreenPoint::ToLocalPointInRectangle(RectOf(rect, "ToLocalPointInRectangle"), point, camera,
                                                            &local))
                    return std::nullopt;
                  return local;
                });
}

}  // namespace lua
