#pragma once
// Base of everything on a UI object that would be drawn: a colour and
// whether pointer hits may land on it. Only its derived types are added.
#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class UiRect;

class Graphic : public Behaviour {
  APPCRADLE_OBJECT(Graphic, Behaviour)

 public:
  Color color = Color::white();
  bool raycastTarget = true;

  // The object's UiRect (null on a plain Transform).
  UiRect* uiRect() const;

 protected:
  Graphic() = default;
};

}  // namespace engine
