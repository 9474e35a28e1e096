#pragma once
// Base of the controls a user operates. It follows the pointer and the
// selection into a state (disabled, pressed, selected, highlighted or
// normal) and can show it by tinting its target graphic. A left press on an
// interactable control selects it.
//
// Code may still act for a user through the controls' own helpers
// (Button::Press, Toggle::Press), which do nothing unless the control
// accepts input; the event system reaches the same actions through real
// pointer input.
#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/ui/events/event_handlers.h"

namespace engine {

class Graphic;

class Control : public Behaviour,
                public PointerEnterHandler,
                public PointerExitHandler,
                public PointerDownHandler,
                public PointerUpHandler,
                public SelectHandler,
                public DeselectHandler {
  APPCRADLE_OBJECT(Control, Behaviour)

 public:
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
  enum class Transition { None, ColorTint };

  // The graphic a state transition tints.
  Ref<Graphic> targetGraphic;
  // ColorTint replaces the target graphic's colour by the state's; off by
  // default, so a template's colours stay as they are drawn.
  Transition transition = Transition::None;
  Color normalColor = Color::white();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);

  // Interactable, and no canvas group above stops interaction; overridden
  // by controls that also depend on something else.
  virtual bool IsInteractable() const;
  // What a user's action needs: active, enabled and interactable.
  bool AcceptsInput() const { return isActiveAndEnabled() && IsInteractable(); }

  State currentState() const;
  bool isPointerDown() const { return pointerDown_; }
  // Selects this control's object in the event system.
  void Select();
  // Shows the current state again (a canvas group changed, say).
  void RefreshState();

  void OnPointerEnter(PointerEvent& event) override;
  void OnPointerExit(PointerEvent& event) override;
  void OnPointerDown(PointerEvent& event) override;
  void OnPointerUp(PointerEvent& event) override;
  void OnSelect(UiEvent& event) override;
  void OnDeselect(UiEvent& event) override;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // A derived control shows the new state (after the tint).
  virtual void OnStateChanged(State /*state*/) {}

 private:
  void ShowState();
  bool interactable_ = true;
  bool pointerInside_ = false;
  bool pointerDown_ = false;
  bool hasSelection_ = false;
  bool shown_ = false;
  State shownState_ = State::Normal;
};

}  // namespace engine
