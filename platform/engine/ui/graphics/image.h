#pragma once
// A sprite on a UI rectangle. Filled images show only `fillAmount` of the
// sprite (progress bars, timers).
#include <memory>

#include "engine/ui/graphics/graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
  APPCRADLE_OBJECT(Image, Graphic)

 public:
  enum class Type { Simple, Sliced, Tiled, Filled };
  enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1; NaN reads as 0.
  void SetFillAmount(float value);

 private:
  float fillAmount_ = 1;
};

}  // namespace engine
