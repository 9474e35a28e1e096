/*
 * Measures a text's preferred size by asking a second generator for an unclipped layout and
 * turning its pixels back into local units, and hands the component's own settings to the layout.
 */
#include "engine/ui/text/text.h"

#include "engine/ui_rect.h"

namespace engine {

void Text::AddSettings(TextGenerationSettings& s) const {
  s.fontStyle = fontStyle_;
  s.richText = richText_;
  s.resizeTextForBestFit = bestFit_;
  s.resizeTextMinSize = bestFitMin_;
  s.resizeTextMaxSize = bestFitMax_;
}

float Text::preferredWidth() {
  TextGenerationSettings s = GetGenerationSettings({0, 0});
  s.horizontalOverflow = HorizontalWrapMode::Overflow;
  s.verticalOverflow = VerticalWrapMode::Overflow;
  // Best fit would search sizes against the zero rectangle and end at the minimum.
  s.resizeTextForBestFit = false;
  return layoutGenerator_.GetPreferredWidth(text(), s) / pixelsPerUnit();
}

float Text::preferredHeight() {
  UiRect* r = uiRect();
  TextGenerationSettings s = GetGenerationSettings({r ? r->rect().width : 0, 0});
  s.verticalOverflow = VerticalWrapMode::Overflow;
  s.resizeTextForBestFit = false;
  return layoutGenerator_.GetPreferredHeight(text(), s) / pixelsPerUnit();
}

}  // namespace engine
