/*
 * Holds an on/off state whose changes all go through Set, where the group can refuse them. Turning
 * on makes the group switch its other toggles off, which comes back into Set on those toggles.
 * Membership follows enabling: the toggle registers in OnEnable and leaves in OnDisable, while
 * group_ is kept for the next time.
 */
#include "engine/ui/controls/toggle.h"

#include "engine/ui/controls/toggle_group.h"
#include "engine/ui/graphics/graphic.h"

namespace engine {

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnQuietly(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
  if (isOn_ == value) return;
  ToggleGroup* g = group();
  const bool inGroup = g && isActiveAndEnabled();
  if (inGroup && !value && !g->allowSwitchOff && !g->AnyOtherOn(this)) return;  // one stays on
  isOn_ = value;
  ShowMark();
  if (inGroup && value) g->NotifyToggleOn(this, notify);
  // The others' listeners have run by now and may have destroyed this toggle.
  if (notify && !IsDestroyed()) onValueChanged.Invoke(isOn_);
}

void Toggle::ShowMark() {
  if (Graphic* mark = graphic.Get()) mark->SetEnabled(isOn_);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
  if (ToggleGroup* old = group(); old && old != newGroup) old->UnregisterToggle(this);
  group_ = newGroup;
  if (newGroup && isActiveAndEnabled()) {
    newGroup->RegisterToggle(this);
    if (isOn_) newGroup->NotifyToggleOn(this, true);
  }
}

// True means the input was accepted; the group may still have kept the state.
bool Toggle::Press() {
  if (!AcceptsInput()) return false;
  SetIsOn(!isOn_);
  return true;
}

void Toggle::OnPointerClick(PointerEvent& event) {
  if (event.button == PointerButton::Left) Press();
}

void Toggle::OnSubmit(UiEvent&) { Press(); }

void Toggle::OnEnable() {
  Control::OnEnable();
  ShowMark();
  if (ToggleGroup* g = group()) {
    g->RegisterToggle(this);
    if (isOn_) g->NotifyToggleOn(this, false);
  }
}

void Toggle::OnDisable() {
  if (ToggleGroup* g = group()) g->UnregisterToggle(this);
  Control::OnDisable();
}

}  // namespace engine
