/*
 * Keeps a list of toggles and switches the others off when one turns on. Toggle::Set asks
 * AnyOtherOn before going off and calls NotifyToggleOn after going on; the resulting calls with
 * false do not notify again, so the exchange ends there.
 */
#include "engine/ui/controls/toggle_group.h"

#include <algorithm>

#include "engine/ui/controls/toggle.h"

namespace engine {

bool ToggleGroup::AnyTogglesOn() const { return AnyOtherOn(nullptr); }

bool ToggleGroup::AnyOtherOn(const Toggle* toggle) const {
  for (const auto& ref : toggles_)
    if (Toggle* t = ref.Get(); t && t != toggle && t->isOn()) return true;
  return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (const auto& ref : toggles_)
    if (Toggle* t = ref.Get(); t && t->isOn()) out.push_back(t);
  return out;
}

// Listeners may change the group while it works: over a copy.
void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool keep = allowSwitchOff;
  // Lifts the rule in Toggle::Set that would refuse to turn off the last one.
  allowSwitchOff = true;
  const std::vector<Ref<Toggle>> toggles = toggles_;
  for (const auto& ref : toggles)
    if (Toggle* t = ref.Get()) notify ? t->SetIsOn(false) : t->SetIsOnQuietly(false);
  allowSwitchOff = keep;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  const bool keep = allowSwitchOff;
  allowSwitchOff = true;  // the others go off while this one is on
  const std::vector<Ref<Toggle>> toggles = toggles_;
  for (const auto& ref : toggles)
    if (Toggle* t = ref.Get(); t && t != toggle) notify ? t->SetIsOn(false) : t->SetIsOnQuietly(false);
  allowSwitchOff = keep;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
  if (!toggle) return;
  // Uses the occasion to drop references whose toggle is gone; a toggle already listed keeps its
  // place.
  std::erase_if(toggles_, [](const Ref<Toggle>& r) { return !r.Get(); });
  if (std::find(toggles_.begin(), toggles_.end(), toggle) == toggles_.end()) toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& r) { return !r.Get() || r.Get() == toggle; });
}

void ToggleGroup::EnsureValidState() {
  if (allowSwitchOff || AnyTogglesOn()) return;
  for (const auto& ref : toggles_)
    if (Toggle* t = ref.Get()) {
      t->SetIsOn(true);
      // Leaves the loop at once, since listeners run by SetIsOn may have changed toggles_ under
      // the iterator.
      return;
    }
}

}  // namespace engine
