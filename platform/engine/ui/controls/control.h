#pragma once
// Base of the controls a user operates. There is no pointer routing yet:
// code and tests drive a control through its own helpers (Button::Press,
// Toggle::Press, ...), which do nothing unless the control accepts input.
#include "engine/component.h"
#include "engine/object.h"

namespace engine {

class Graphic;

class Control : public Behaviour {
  APPCRADLE_OBJECT(Control, Behaviour)

 public:
  // The graphic a state transition would tint.
  Ref<Graphic> targetGraphic;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value) { interactable_ = value; }

  // True when it is interactable; overridden by controls that also depend
  // on something else.
  virtual bool IsInteractable() const { return interactable_; }
  // What a user's action needs: active, enabled and interactable.
  bool AcceptsInput() const { return isActiveAndEnabled() && IsInteractable(); }

 private:
  bool interactable_ = true;
};

}  // namespace engine
