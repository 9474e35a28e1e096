// The one description of SlotMachine: its tunables (templates and scripts),
// its operations, and the three functions scripts hand it.
#include <utility>

#include "engine/templates/component_registry.h"
#include "lua/engine_view/script_face.h"
#include "shell/minigames/slot_machine.h"

namespace shell {

// Scripts can write the tunables directly, but a plain write only stores the value.
// SetElementDimensions and SetRewardPosition also recompute the bounds, and SetRollDuration
// derives m_Acceleration, which a bare write to m_TargetDuration does not. A direct write to
// m_DesiredStopElement skips the range check and the new plan made by StopAtElement; StartRoll
// therefore checks the choice again.
void RegisterSlotMachine() {
  using S = SlotMachine;
  // Builds the getter and setter for one callback from a pointer to its member, so the three share
  // one definition. The getter hands out a clone and leaves the reel's own function in place; the
  // setter moves the new one in. Both lambdas capture the member pointer by value, so they do not
  // depend on this function's locals after it returns.
  auto callback = [](lua::Function S::*member) {
    return std::pair{[member](S& s) { return (s.*member).Clone(); },
                     [member](S& s, lua::Function fn) { s.*member = std::move(fn); }};
  };
  auto [startGet, startSet] = callback(&S::onRollStart);
  auto [finishGet, finishSet] = callback(&S::onRollFinish);
  auto [changeGet, changeSet] = callback(&S::onElementChange);
  engine::RegisterComponent<S, engine::Behaviour>()
      .Field("m_ElementHeight", &S::m_ElementHeight)
      .Field("m_SpaceY", &S::m_SpaceY)
      .Field("m_RewardPositionY", &S::m_RewardPositionY)
      .Field("m_MinSpeed", &S::m_MinSpeed)
      .Field("m_Acceleration", &S::m_Acceleration)
      .Field("m_AccelRandom", &S::m_AccelRandom)
      .Field("m_TargetDuration", &S::m_TargetDuration)
      .Field("m_StopDeceleration", &S::m_StopDeceleration)
      .Field("m_MinRollCycles", &S::m_MinRollCycles)
      .Field("m_CycleBuffer", &S::m_CycleBuffer)
      .Field("m_DesiredStopElement", &S::m_DesiredStopElement)
      .Method("InitializeSlotMachine", &S::InitializeSlotMachine)
      .Method("SetContent", &S::SetContent)
      .Method("StopAtElement", &S::StopAtElement)
      .Method("SetRollDuration", &S::SetRollDuration)
      .Method("StartRoll", &S::StartRoll)
      .Method("StopRoll", &S::StopRoll)
      .Method("ResetToInitialPosition", &S::ResetToInitialPosition)
      .Method("SetElementDimensions", &S::SetElementDimensions)
      .Method("SetRewardPosition", &S::SetRewardPosition)
      .Method("GetRollStatus", &S::GetRollStatus)
      .Method("GetRollProgress", &S::GetRollProgress)
      .Method("GetCurrentSpeed", &S::GetCurrentSpeed)
      .Method("IsRolling", &S::IsRolling)
      .Method("GetElementCount", &S::GetElementCount)
      .Method("GetElementPosition", &S::GetElementPosition)
      .ScriptValue("onRollStart", startGet, startSet)
      .ScriptValue("onRollFinish", finishGet, finishSet)
      .ScriptValue("onElementChange", changeGet, changeSet);
}

}  // namespace shell
