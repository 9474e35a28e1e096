#pragma once
// An on/off switch, flipped by a left click or a submit. onValueChanged
// fires only when the state changes. In a group, turning one on turns the
// others off, and unless the group allows it the one that is on cannot be
// switched off by itself. Its mark, when it has one, shows only while it is on.
#include "engine/event.h"
#include "engine/ui/controls/control.h"

namespace engine {

class ToggleGroup;

class Toggle : public Control, public PointerClickHandler, public SubmitHandler {
  APPCRADLE_OBJECT(Toggle, Control)

 public:
  Event<bool> onValueChanged;
  Ref<Graphic> graphic;  // the check mark

  bool isOn() const { return isOn_; }
  void SetIsOn(bool value);
  void SetIsOnQuietly(bool value);

  ToggleGroup* group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);

  // A click for a user: flips the state when the toggle accepts input.
  // True when it did.
  bool Press();

  void OnPointerClick(PointerEvent& event) override;
  void OnSubmit(UiEvent& event) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Set(bool value, bool notify);
  void ShowMark();
  bool isOn_ = true;
  Ref<ToggleGroup> group_;
};

}  // namespace engine
