#include "engine/ui/canvas_components.h"

#include "engine/assets/asset_types.h"
#include "engine/templates/component_registry.h"
#include "engine/ui/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/render_texture.h"

namespace engine {

// The mode and the scaling settings come before anything read against them;
// a template's camera is a reference inside the same template.
void RegisterCanvasComponents() {
  DefineEnum<Canvas::RenderMode>("RenderMode", {{"Overlay", Canvas::RenderMode::Overlay},
                                                {"OnCamera", Canvas::RenderMode::OnCamera},
                                                {"InWorld", Canvas::RenderMode::InWorld}});
  DefineEnum<Canvas::ScaleMode>("CanvasScaleMode", {{"FixedPixels", Canvas::ScaleMode::FixedPixels},
                                                    {"ScaleWithScreen", Canvas::ScaleMode::ScaleWithScreen}});

  // Scripts read the size of what the camera draws into, and set its
  // target; Camera.main is the camera tagged "MainCamera".
  RegisterComponent<Camera, Behaviour>()
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("depth", &Camera::depth)
      .Field("cullingMask", &Camera::cullingMask)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .ScriptProperty("pixelWidth", &Camera::pixelWidth)
      .ScriptProperty("pixelHeight", &Camera::pixelHeight)
      .ScriptProperty("aspect", &Camera::aspect)
      .ScriptProperty(
          "targetTexture", &Camera::targetTexture,
          [](Camera& c, RenderTexture* t) {
            c.SetTargetTexture(t ? std::static_pointer_cast<RenderTexture>(t->shared_from_this()) : nullptr);
          })
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
      .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
      .Method("SeesLayer", &Camera::SeesLayer)
      .StaticScriptProperty("main", &Camera::main);
  // Prototypes of render textures (a size and a format) in templates and bundles.
  RegisterAssetType(RenderTexture::kTypeName, {".renderTexture"},
                    [](const std::string& name, const std::string& bytes, std::string* error) {
                      return std::static_pointer_cast<Object>(RenderTexture::FromJson(name, bytes, error));
                    });

  // Templates hold the constant scale factor; scripts read the one in use
  // and write the constant one.
  RegisterComponent<Canvas, Behaviour>()
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("pixelPerfect", &Canvas::pixelPerfect)
      .Field("scaleMode", &Canvas::scaleMode)
      .Property("scaleFactor", &Canvas::constantScaleFactor, &Canvas::SetScaleFactor)
      .ScriptReads("scaleFactor", &Canvas::scaleFactor)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("heightWeight", &Canvas::heightWeight)
      .ScriptProperty("isRootCanvas", &Canvas::isRootCanvas)
      .ScriptProperty("rootCanvas", &Canvas::rootCanvas)
      .Method("UpdateLayout", &Canvas::UpdateLayout)
      .Enum<Canvas::RenderMode>("RenderMode")
      .Enum<Canvas::ScaleMode>("ScaleMode");
}

}  // namespace engine
