/*
 * Registers the render and scale mode enums, then Camera and Canvas with the names their template
 * fields go by. Entries bind a name straight to a member, except the canvas scale factor, which
 * goes through a getter and a setter. The strings are separate from the C++ identifiers, so
 * renaming a member does not rename its field.
 */
#include "engine/ui/canvas_components.h"

#include "engine/templates/component_registry.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"

namespace engine {

// The mode and the scaling settings come before anything read against them;
// a template's camera is a reference inside the same template.
void RegisterCanvasComponents() {
  DefineEnum<Canvas::RenderMode>("RenderMode", {{"ScreenSpaceOverlay", Canvas::RenderMode::ScreenSpaceOverlay},
                                                {"ScreenSpaceCamera", Canvas::RenderMode::ScreenSpaceCamera},
                                                {"WorldSpace", Canvas::RenderMode::WorldSpace}});
  DefineEnum<Canvas::ScaleMode>("CanvasScaleMode",
                                {{"ConstantPixelSize", Canvas::ScaleMode::ConstantPixelSize},
                                 {"ScaleWithScreenSize", Canvas::ScaleMode::ScaleWithScreenSize}});

  RegisterComponent<Camera, Behaviour>()
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane);

  // Reading scaleFactor gives the stored constant, not the factor in use, so a value computed for
  // ScaleWithScreenSize does not show up here. Writing goes through the setter, which ignores
  // values <= 0 and NaN.
  RegisterComponent<Canvas, Behaviour>()
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("pixelPerfect", &Canvas::pixelPerfect)
      .Field("scaleMode", &Canvas::scaleMode)
      .Property("scaleFactor", &Canvas::constantScaleFactor, &Canvas::SetScaleFactor)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

}  // namespace engine
