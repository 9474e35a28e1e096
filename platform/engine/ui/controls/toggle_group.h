#pragma once
// Toggles that exclude each other: at most one is on; unless
// allowSwitchOff, one always is (the first registered when none is, at
// Start).
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {

class Toggle;

class ToggleGroup : public Behaviour {
  APPCRADLE_OBJECT(ToggleGroup, Behaviour)

 public:
  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  bool AnyOtherOn(const Toggle* toggle) const;
  // The toggles that are on, in registration order.
  std::vector<Toggle*> ActiveToggles() const;
  // Everything off (allowSwitchOff only; otherwise one stays on).
  void SetAllTogglesOff(bool notify = true);
  // Turns the others off.
  void NotifyToggleOn(Toggle* toggle, bool notify);
  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  // With allowSwitchOff false and none on, turns the first on.
  void EnsureValidState();

  void Start() override { EnsureValidState(); }

 private:
  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace engine
