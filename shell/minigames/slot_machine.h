#pragma once
// One reel of a slot machine: the object's direct children are its symbols,
// stacked vertically around the reward line. A roll runs in the fixed-step
// update: it speeds up for the first half of its time, slows down for the
// second (never below m_MinSpeed), travels exactly the distance that brings
// the chosen symbol onto the line, and ends there. Symbols that leave the
// reel's bounds at one end come back at the other, so the reel turns as a
// loop.
//
// Choices the scripts can make at any time:
//   - A roll needs a chosen symbol (StopAtElement): without one StartRoll is
//     refused with a warning, and no callback runs.
//   - Choosing another symbol during a roll re-plans its end: the reel keeps
//     its planned run and stops where the new symbol next reaches the line.
//
// Every step is logged (in Chinese, like the rest of the game's widgets).
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "lua/value.h"

namespace engine {
class Transform;
}

namespace shell {

class SlotMachine : public engine::Behaviour {
  APPCRADLE_OBJECT(SlotMachine, engine::Behaviour)

 public:
  float m_ElementHeight = 200;
  float m_SpaceY = 41;
  float m_RewardPositionY = -255;
  float m_MinSpeed = 50;
  float m_Acceleration = 500;
  float m_AccelRandom = 150;
  float m_TargetDuration = 3;
  float m_StopDeceleration = 2000;
  int m_MinRollCycles = 3;
  float m_CycleBuffer = 2;
  int m_DesiredStopElement = -1;

  // Called without arguments; a callback may destroy the reel.
  lua::Function onRollStart;
  lua::Function onRollFinish;
  lua::Function onElementChange;

  void InitializeSlotMachine();
  void SetContent() { InitializeSlotMachine(); }
  void StopAtElement(int index);
  void SetRollDuration(float seconds);
  void StartRoll();
  void StopRoll();
  void ResetToInitialPosition();
  void SetElementDimensions(float height, float spacing);
  void SetRewardPosition(float y);

  std::string GetRollStatus() const;
  float GetRollProgress() const;
  float GetCurrentSpeed() const { return m_CurrentScrollVelocity; }
  bool IsRolling() const { return m_IsRolling; }
  int GetElementCount() const { return static_cast<int>(m_Elements.size()); }
  engine::Vector3 GetElementPosition(int index) const;

  // Read-only views of the roll, for tests and tools.
  float totalScrollDistance() const { return m_TotalScrollDistance; }
  float currentScrollPos() const { return m_CurrentScrollPos; }
  float scrollWheelSize() const { return m_ScrollWheelSize; }
  float upperBound() const { return m_CycleBounds.x; }
  float lowerBound() const { return m_CycleBounds.y; }
  float currentAccel() const { return m_CurrentAccel; }
  bool isSmoothStopping() const { return m_IsSmoothStopping; }

  void FixedUpdate() override;

 private:
  float Pitch() const { return m_ElementHeight + m_SpaceY; }
  // Local y of a symbol's slot at rest.
  float SlotY(int index) const;
  int SlotRow(int index) const;
  void ArrangeElements();
  void CalculateScrollParameters();
  // Distance from now until symbol `index` is on the line, at least `atLeast`.
  float DistanceToLine(int index, float atLeast) const;
  // One fixed step of a roll; its callbacks come last.
  void Advance(float dt);
  float StepDisplacement(float dt, float reelPosition);
  float ReelPosition() const;
  void MoveAll(float dy);
  void CompleteRoll();
  void SnapToNearest();
  // Calls `fn` (a copy, so the callback may replace it); false when the reel
  // did not survive.
  bool Call(const lua::Function& fn);
  engine::Transform* Element(int index) const;
  bool ValidChoice() const;

  std::vector<engine::Ref<engine::Transform>> m_Elements;
  engine::Vector2 m_CycleBounds;  // (upper, lower)
  float m_ScrollWheelSize = 0;
  float m_TotalScrollDistance = 0;
  float m_CurrentScrollPos = 0;
  float m_CurrentScrollVelocity = 0;
  float m_ElapsedTime = 0;
  float m_CurrentAccel = 0;
  bool m_IsRolling = false;
  bool m_IsSpinning = false;
  bool m_IsSmoothStopping = false;
  float m_TargetElementY = 0;
};

void RegisterSlotMachine();

}  // namespace shell
