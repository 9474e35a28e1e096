#pragma once
// The plain UI text (see TextGraphic for what every text has): font style,
// rich text on or off, and best fit between a minimum and a maximum size.
// Preferred sizes are measured with a layout of their own.
#include "engine/ui/text/text_graphic.h"

namespace engine {

class Text : public TextGraphic {
  APPCRADLE_OBJECT(Text, TextGraphic)

 public:
  Text() : TextGraphic(14, VerticalWrapMode::Truncate) {}

  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle value) { SetMeshSetting(fontStyle_, value, kChangesLayout); }
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool value) { SetMeshSetting(richText_, value, kChangesLayout); }
  bool bestFit() const { return bestFit_; }
  void SetBestFit(bool value) { SetMeshSetting(bestFit_, value, kChangesLayout); }
  int bestFitMinSize() const { return bestFitMin_; }
  void SetBestFitMinSize(int value) { SetMeshSetting(bestFitMin_, value, kChangesLayout); }
  int bestFitMaxSize() const { return bestFitMax_; }
  void SetBestFitMaxSize(int value) { SetMeshSetting(bestFitMax_, value, kChangesLayout); }

  // In local units: the widest line unwrapped; the height wrapped in the rect's width.
  float preferredWidth();
  float preferredHeight();

 protected:
  void AddSettings(TextSettings& settings) const override;

 private:
  FontStyle fontStyle_ = FontStyle::Normal;
  bool richText_ = true;
  bool bestFit_ = false;
  int bestFitMin_ = 10;
  int bestFitMax_ = 40;
  TextLayouter layoutGenerator_;
};

}  // namespace engine
