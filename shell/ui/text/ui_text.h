#pragma once
// A plain UI text with a best fit of its own: instead of the engine's best
// fit it steps the font size down one point at a time from the maximum
// until every character is visible in the rectangle (the minimum when none
// fits), and after each mesh build it tells how many lines the text took.
// The mesh is moved as a whole so that its first vertex sits on the pixel
// grid. Placed in object templates; scripts see it as a Text.
#include <string>

#include "engine/ui/text/text.h"

namespace shell {

class UIText : public engine::Text {
  APPCRADLE_OBJECT(UIText, engine::Text)

 public:
  // The line count of the last layout that gave a mesh; 0 until then.
  int VisibleLines() const { return visibleLines_; }
  // The size of the last layout: best fit's, or the set size without it.
  int FittedFontSize() const { return bestFit() && fitted_.size != 0 ? fitted_.size : fontSize(); }

  // Lays the text out into layouter() for the rectangle as it
  // is now. False when nothing was laid out: best fit with its minimum
  // above its maximum (an error is logged).
  bool UseFitSettings();

 protected:
  void BuildMesh(engine::MeshBuilder& builder) override;

 private:
  // The font size best fit gave for these settings and text, so that a
  // rebuild that changed neither lays out once instead of stepping again.
  struct Fitted {
    engine::TextSettings settings;
    std::string text;
    int size = 0;
  };
  Fitted fitted_;
  int visibleLines_ = 0;
};

}  // namespace shell
