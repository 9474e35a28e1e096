#pragma once
// A label. Holds what would be laid out; the layout itself comes later.
#include <string>

#include "engine/ui/graphics/graphic.h"

namespace engine {

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
  APPCRADLE_OBJECT(Text, Graphic)

 public:
  std::string text;
  int fontSize = 14;
  TextAlign alignment = TextAlign::UpperLeft;
};

}  // namespace engine
