/*
 * Describes the effect components and UIText to the engine's component registry, giving each one's
 * base type and the members that templates and scripts can reach.
 */
#include "shell/ui/effects/effect_components.h"

#include "engine/templates/component_registry.h"
#include "engine/ui/graphics/image.h"
#include "engine/ui/mesh/mesh_builder.h"
#include "engine/ui/text/text.h"
#include "lua/engine_view/script_face.h"
#include "shell/ui/effects/vh_gradient.h"
#include "shell/ui/effects/vh_grey_image_and_text.h"
#include "shell/ui/effects/vh_skewed_image.h"
#include "shell/ui/text/ui_text.h"

namespace shell {

void RegisterEffectComponents() {
  // Colours are written through the setters, so a changed value also marks the graphic for a
  // rebuild; assigning the field alone would leave the old mesh on screen.
  engine::RegisterComponent<VHGradient, engine::Behaviour>()
      .Property(
          "topColor", [](const VHGradient& g) { return g.topColor; }, &VHGradient::SetTopColor)
      .Property(
          "bottomColor", [](const VHGradient& g) { return g.bottomColor; }, &VHGradient::SetBottomColor)
      .ScriptMethod("ModifyMesh", [](VHGradient& g, const std::shared_ptr<engine::MeshBuilder>& mesh) {
        // A null mesh makes the call do nothing.
        if (mesh) g.ModifyMesh(*mesh);
      });
  engine::RegisterComponent<VHSkewedImage, engine::Image>().Property("SkewVector", &VHSkewedImage::skewVector,
                                                                     &VHSkewedImage::SetSkewVector);
  // A method rather than a property: the class stores no grey flag that could be read back.
  engine::RegisterComponent<VHGreyImageAndText, engine::Behaviour>().Method("setGrey", &VHGreyImageAndText::setGrey);
  // Scripts read the line count of the last layout.
  // Scripts read the size the text is drawn at; templates keep the set one.
  engine::RegisterComponent<UIText, engine::Text>()
      .ScriptProperty("VisibleLines", &UIText::VisibleLines)
      .ScriptReads("fontSize", &UIText::FittedFontSize);
}

}  // namespace shell
