#pragma once
// Base of everything on a UI object that would be drawn: a colour and
// whether pointer hits may land on it. Only its derived types are added.
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RectTransform;

class Graphic : public MonoBehaviour {
  APPCRADLE_OBJECT(Graphic, MonoBehaviour)

 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The object's RectTransform (null on a plain Transform).
  RectTransform* rectTransform() const;

 protected:
  Graphic() = default;
};

}  // namespace engine
