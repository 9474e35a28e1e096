/*
 * Describes the effect types to the component registry, naming for each its base and the
 * properties or method reachable by name. The engine's UI types are registered first because they
 * supply the bases.
 */
#include "shell/ui/effects/effect_components.h"

#include "engine/templates/component_registry.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/text/text.h"
#include "engine/ui/ui_components.h"
#include "shell/ui/effects/vh_gradient.h"
#include "shell/ui/effects/vh_grey_image_and_text.h"
#include "shell/ui/effects/vh_skewed_image.h"
#include "shell/ui/text/ui_text.h"

namespace shell {

void RegisterEffectComponents() {
  engine::RegisterUiComponents();  // the bases
  // Reads take the field directly, but writes go through the setters: they mark the graphic dirty,
  // and a bare field write would leave the old colours in the mesh.
  engine::RegisterComponent<VHGradient, engine::Behaviour>()
      .Property("topColor", [](const VHGradient& g) { return g.topColor; }, &VHGradient::SetTopColor)
      .Property("bottomColor", [](const VHGradient& g) { return g.bottomColor; }, &VHGradient::SetBottomColor);
  engine::RegisterComponent<VHSkewedImage, engine::Image>().Property("SkewVector", &VHSkewedImage::skewVector,
                                                                     &VHSkewedImage::SetSkewVector);
  engine::RegisterComponent<VHGreyImageAndText, engine::Behaviour>().Method("setGrey", &VHGreyImageAndText::setGrey);
  // Templates only: scripts see it as a Text.
  engine::RegisterComponent<UIText, engine::Text>();
}

}  // namespace shell
