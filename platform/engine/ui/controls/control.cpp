/*
 * Turns pointer and selection events into one shown state. The handlers set flags and call
 * ShowState, which works out the state afresh and applies the tint and the derived class's hook
 * when it differs from the one last shown.
 */
#include "engine/ui/controls/control.h"

#include "engine/ui/canvas_group.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/graphics/graphic.h"

namespace engine {

void Control::SetInteractable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  // A control that can no longer be used gives up the selection.
  if (!value)
    if (auto* events = EventSystem::current(); events && sceneObject() && events->selected() == sceneObject())
      events->SetSelected(nullptr);
  ShowState();
}

bool Control::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(sceneObject()); }

Control::State Control::currentState() const {
  // The order is the priority: Disabled hides the rest, and Selected wins over Highlighted. A held
  // press shows as Pressed while the pointer is inside; dragged off, a selected control shows
  // Selected.
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_ && pointerInside_) return State::Pressed;
  if (hasSelection_) return State::Selected;
  if (pointerInside_) return State::Highlighted;
  return State::Normal;
}

void Control::Select() {
  auto* events = EventSystem::current();
  // Does not start a selection while another is being made.
  if (!events || events->alreadySelecting() || !sceneObject()) return;
  events->SetSelected(sceneObject());
}

void Control::RefreshState() { ShowState(); }

void Control::ShowState() {
  const State state = currentState();
  if (shown_ && state == shownState_) return;
  shown_ = true;
  shownState_ = state;
  if (transition == Transition::ColorTint)
    if (Graphic* graphic = targetGraphic.Get()) {
      // Must keep the order of the State enum, whose value is the index: Pressed is 2 and picks
      // pressedColor.
      const Color colors[] = {normalColor, highlightedColor, pressedColor, selectedColor, disabledColor};
      graphic->SetColor(colors[static_cast<int>(state)]);
    }
  OnStateChanged(state);
}

void Control::OnPointerEnter(PointerEvent&) {
  pointerInside_ = true;
  ShowState();
}

void Control::OnPointerExit(PointerEvent&) {
  pointerInside_ = false;
  ShowState();
}

void Control::OnPointerDown(PointerEvent& event) {
  if (event.button != PointerButton::Left) return;
  if (AcceptsInput()) Select();
  // Selecting may end in this control's destruction, so this is checked before its state is
  // touched.
  if (IsDestroyed()) return;
  pointerDown_ = true;
  ShowState();
}

void Control::OnPointerUp(PointerEvent& event) {
  if (event.button != PointerButton::Left) return;
  pointerDown_ = false;
  ShowState();
}

void Control::OnSelect(UiEvent&) {
  hasSelection_ = true;
  ShowState();
}

void Control::OnDeselect(UiEvent&) {
  hasSelection_ = false;
  ShowState();
}

void Control::OnEnable() {
  // Forces the state out again even if it equals the one last shown.
  shown_ = false;
  ShowState();
}

void Control::OnDisable() {
  // Cleared so that a control enabled again does not come back with an old hover or press.
  pointerInside_ = pointerDown_ = hasSelection_ = false;
  if (auto* events = EventSystem::current(); events && sceneObject() && events->selected() == sceneObject())
    events->SetSelected(nullptr);
}

}  // namespace engine
