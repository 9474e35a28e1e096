#include "engine/ui/graphics/image.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Image::SetFillAmount(float value) { fillAmount_ = std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f); }

}  // namespace engine
