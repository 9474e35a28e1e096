/*
 * Adds the plain text's style and best-fit values to the shared layout settings, and measures
 * preferred sizes in a separate layout, so that measuring leaves the one the mesh uses alone.
 */
#include "engine/ui/text/text.h"

#include "engine/ui_rect.h"

namespace engine {

void Text::AddSettings(TextSettings& s) const {
  s.fontStyle = fontStyle_;
  s.richText = richText_;
  s.bestFit = bestFit_;
  s.bestFitMinSize = bestFitMin_;
  s.bestFitMaxSize = bestFitMax_;
}

float Text::preferredWidth() {
  TextSettings s = GetGenerationSettings({0, 0});
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  // Best fit would search for a size that fits a rectangle without extent.
  s.bestFit = false;
  return layoutGenerator_.GetPreferredWidth(text(), s) / pixelsPerUnit();
}

float Text::preferredHeight() {
  UiRect* r = uiRect();
  TextSettings s = GetGenerationSettings({r ? r->rect().width : 0, 0});
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.bestFit = false;
  return layoutGenerator_.GetPreferredHeight(text(), s) / pixelsPerUnit();
}

}  // namespace engine
