/*
 * Keeps the reel's real state in the symbols' local positions and moves them down on each fixed
 * step of a roll. InitializeSlotMachine has to come first, since it collects the symbols and sets
 * the bounds. StopAtElement picks a symbol, StartRoll turns its height into a distance, and
 * Advance spends that distance through StepDisplacement. When m_CurrentScrollPos reaches
 * m_TotalScrollDistance, the stopping phase compares the symbol with the line and CompleteRoll
 * ends the roll. A callback may destroy the reel, so callbacks run as a method's last act, or the
 * method checks for survival before going on.
 */
#include "shell/minigames/slot_machine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "lua/stack.h"

namespace shell {
namespace {

constexpr float kStopWindow = 5;        // the chosen symbol this close to the line ends the roll
constexpr float kSlowStopWindow = 20;   // ... or this close once the reel is slower than kSlowSpeed
constexpr float kSlowSpeed = 50;
constexpr float kApproachWindow = 20;   // within this of the line a stopping step moves at most
constexpr float kApproachShare = 0.3f;  // ... this share of the distance left
constexpr float kDistancePad = 40;      // extra distance the duration rule and the status allow for
constexpr float kRoundingSlack = 0.5f;  // well inside the stop window

// A float as the game's logs show one: the shortest text that reads back
// as the same float ("1205", "251.1", "1624.4445").
std::string Num(float value) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace

// Null both for an index out of range and for a symbol that no longer exists, so callers need just
// one check.
engine::Transform* SlotMachine::Element(int index) const {
  return index >= 0 && index < GetElementCount() ? m_Elements[static_cast<size_t>(index)].Get() : nullptr;
}

bool SlotMachine::ValidChoice() const { return Element(m_DesiredStopElement) != nullptr; }

// Rows count upward from the line. The first half of the symbols hang below it and the rest stack
// above, the last one directly over symbol 0: five symbols get rows 0, -1, -2, 2, 1.
int SlotMachine::SlotRow(int index) const {
  const int count = GetElementCount();
  const int half = count / 2;
  if (index == 0) return 0;
  return index <= half ? -index : count - index;
}

float SlotMachine::SlotY(int index) const { return m_RewardPositionY + Pitch() * static_cast<float>(SlotRow(index)); }

void SlotMachine::InitializeSlotMachine() {
  engine::Log::Info("SlotMachine: 开始初始化老虎机");
  m_Elements.clear();
  for (engine::Transform* child : transform()->children()) m_Elements.emplace_back(child);
  // An object without children leaves the earlier bounds and wheel size as they were; with a count
  // of 0, StopAtElement then refuses every index.
  if (m_Elements.empty()) {
    engine::Log::Warning("SlotMachine: 没有找到子元素！");
    return;
  }
  ArrangeElements();
  CalculateScrollParameters();
  engine::Log::Info("SlotMachine: 初始化完成 - 元素数量: " + std::to_string(GetElementCount()) +
                    ", 滚动轮大小: " + Num(m_ScrollWheelSize));
}

void SlotMachine::ArrangeElements() {
  engine::Log::Info("SlotMachine: 开始排列 " + std::to_string(GetElementCount()) + " 个元素");
  for (int i = 0; i < GetElementCount(); ++i) {
    const float y = SlotY(i);
    if (engine::Transform* t = Element(i)) t->SetLocalPosition({0, y, 0});
    engine::Log::Info("SlotMachine: 元素 " + std::to_string(i) + " - 行索引: " + std::to_string(SlotRow(i)) +
                      ", 位置: " + Num(y));
  }
}

void SlotMachine::CalculateScrollParameters() {
  const float p = Pitch();
  const float half = static_cast<float>(GetElementCount() / 2);
  // Five symbols at pitch 241 with the line at -255 give bounds 251.1 and -1002.1 and a wheel of
  // 1205. The span between the bounds is wider than the wheel, so a symbol wrapped at one end does
  // not land beyond the other: just under -1002.1 comes back near 202.9.
  m_CycleBounds = {m_RewardPositionY + p * half + 0.1f * p, m_RewardPositionY - p * half - 0.1f * p - p};
  m_ScrollWheelSize = p * static_cast<float>(GetElementCount());
  engine::Log::Info("SlotMachine: 滚动参数 - 滚动轮大小: " + Num(m_ScrollWheelSize) + ", 循环边界: (" +
                    Num(m_CycleBounds.x) + ", " + Num(m_CycleBounds.y) + ")");
}

void SlotMachine::StopAtElement(int index) {
  if (index < 0 || index >= GetElementCount()) {
    engine::Log::Error("SlotMachine: 无效的元素索引: " + std::to_string(index));
    return;
  }
  const bool changed = index != m_DesiredStopElement;
  m_DesiredStopElement = index;
  engine::Log::Info("SlotMachine: 设置停止目标元素: " + std::to_string(index));
  // Outside a roll the choice is only stored for StartRoll. Choosing the same symbol again leaves
  // the running plan alone.
  if (!m_IsRolling || !changed) return;
  // A new choice during a roll: keep the planned run and stop where the new
  // symbol next reaches the line (at most one turn later).
  const float remaining = std::max(0.f, m_TotalScrollDistance - m_CurrentScrollPos);
  m_TotalScrollDistance = m_CurrentScrollPos + DistanceToLine(index, remaining);
  // If the reel was already stopping, this sends it back to counted travel until the new total is
  // used up.
  m_IsSmoothStopping = false;
  engine::Log::Info("SlotMachine: 滚动中更换目标 - 总距离: " + Num(m_TotalScrollDistance));
}

float SlotMachine::DistanceToLine(int index, float atLeast) const {
  const engine::Transform* t = Element(index);
  const float w = m_ScrollWheelSize;
  if (!t || !(w > 0)) return atLeast;
  // Moving down by d brings the symbol from y to y - d; positions repeat
  // every turn.
  float d = std::fmod(t->localPosition().y - m_TargetElementY - atLeast, w);
  // fmod keeps the sign of its first operand, so a negative remainder is lifted into the range of
  // one turn.
  if (d < 0) d += w;
  // Just short of a whole turn is rounding: the symbol is there already.
  if (d > w - kRoundingSlack) d = 0;
  return atLeast + d;
}

// Call this after InitializeSlotMachine, because the element count enters the formula. Five
// symbols at pitch 241, 3 cycles and 3 seconds give (3615 + 40) / 1.5² = 1624.4445. Times under
// one second count as one second. A roll under way keeps its own m_CurrentAccel; the new value is
// used by the next StartRoll.
void SlotMachine::SetRollDuration(float seconds) {
  const float t = std::max(seconds, 1.f);
  m_TargetDuration = t;
  const float half = t * 0.5f;
  m_Acceleration = (Pitch() * static_cast<float>(GetElementCount()) * static_cast<float>(m_MinRollCycles) +
                    kDistancePad) /
                   (half * half);
  engine::Log::Info("SlotMachine: 设置滚动时间: " + Num(seconds) + "秒, 计算加速度: " + Num(m_Acceleration));
}

void SlotMachine::StartRoll() {
  if (m_IsRolling) {
    engine::Log::Warning("SlotMachine: 已经在滚动中！");
    return;
  }
  if (!ValidChoice()) {
    engine::Log::Warning("SlotMachine: 没有设置停止目标元素，无法开始滚动: " + std::to_string(m_DesiredStopElement));
    return;
  }
  engine::Log::Info("SlotMachine: 开始滚动");
  m_TargetElementY = m_RewardPositionY;
  m_IsRolling = m_IsSpinning = true;
  m_IsSmoothStopping = false;
  m_CurrentScrollPos = m_CurrentScrollVelocity = m_ElapsedTime = 0;

  const float y0 = Element(m_DesiredStopElement)->localPosition().y;
  engine::Log::Info("SlotMachine: TargetElementY: " + Num(m_TargetElementY) +
                    " for element index: " + std::to_string(m_DesiredStopElement));
  const float d0 = y0 - m_TargetElementY;
  // With a wheel of 1205, a symbol 241 above the line needs 1446 and one 241 below it needs 964. A
  // symbol already on the line makes one full turn.
  m_TotalScrollDistance = m_ScrollWheelSize > d0 ? m_ScrollWheelSize + d0 : d0;
  // Only a reel of one or two symbols can rest that far below the line.
  while (m_TotalScrollDistance < 0 && m_ScrollWheelSize > 0) m_TotalScrollDistance += m_ScrollWheelSize;
  // The random share is drawn once per roll and stays fixed, so the switch from speeding up to
  // slowing down is worked out from one constant value.
  m_CurrentAccel = m_Acceleration + engine::Random::Range(0.f, m_AccelRandom);
  engine::Log::Info("SlotMachine: 滚动设置 - 目标元素位置: " + Num(m_TargetElementY) +
                    ", 总距离: " + Num(m_TotalScrollDistance) + ", 加速度: " + Num(m_CurrentAccel));
  Call(onRollStart);
}

void SlotMachine::FixedUpdate() {
  if (m_IsRolling && m_IsSpinning) Advance(engine::Time::fixedDeltaTime());
}

// The stop test comes before any movement, so the step that uses up the distance is followed by
// one that only checks. Each CompleteRoll here is followed by a return, since onRollFinish may
// have destroyed the reel.
void SlotMachine::Advance(float dt) {
  if (!m_IsSmoothStopping) {
    if (m_CurrentScrollPos >= m_TotalScrollDistance) {
      engine::Log::Info("SlotMachine: 开始平滑停止 - TotalScrollDistance: " + Num(m_TotalScrollDistance) +
                        " CurrentScrollPos: " + Num(m_CurrentScrollPos));
      m_IsSmoothStopping = true;
    }
  }
  if (m_IsSmoothStopping) {
    const engine::Transform* chosen = Element(m_DesiredStopElement);
    if (!chosen) {  // the chosen symbol was destroyed: nothing left to wait for
      CompleteRoll();
      return;
    }
    float e = std::fabs(chosen->localPosition().y - m_TargetElementY);
    // A reel of one or two symbols can carry the chosen one a whole turn
    // below the line, where no wrap brings it back: it counts as there.
    const float w = m_ScrollWheelSize;
    float turns = 0;
    if (w > 0 && e >= w * 0.5f) {
      // Two symbols at pitch 241 make a wheel of 482. A chosen symbol 482 below the line is still
      // inside the lower bound; turns becomes 1 and e becomes 0, and the whole reel is lifted by
      // 482 before the roll completes.
      turns = std::round((m_TargetElementY - chosen->localPosition().y) / w);
      e = std::fabs(chosen->localPosition().y + turns * w - m_TargetElementY);
    }
    if (e < kStopWindow || (m_CurrentScrollVelocity < kSlowSpeed && e < kSlowStopWindow)) {
      if (turns != 0) MoveAll(turns * w);
      engine::Log::Info("SlotMachine: 平滑停止完成 - 目标元素距离目标位置: " + Num(e));
      CompleteRoll();
      return;
    }
  }

  float reel = ReelPosition();
  // Shifting everything by a whole turn keeps the spacing between the symbols, and reel is
  // corrected with it so that StepDisplacement sees the new position.
  if (reel < -m_ScrollWheelSize) {
    MoveAll(m_ScrollWheelSize);
    reel += m_ScrollWheelSize;
  }
  const float s = StepDisplacement(dt, reel);
  MoveAll(-s);

  bool wrapped = false;
  // A jump of exactly one wheel size puts a symbol one pitch beyond the far end of the stack.
  // However many symbols wrap in a step, onElementChange runs once, after the loop, because it may
  // destroy the reel and its list.
  for (auto& ref : m_Elements) {
    engine::Transform* t = ref.Get();
    if (!t) continue;
    const float y = t->localPosition().y;
    if (y < m_CycleBounds.y) {
      t->SetLocalPosition({0, y + m_ScrollWheelSize, 0});
      wrapped = true;
    } else if (y > m_CycleBounds.x) {
      t->SetLocalPosition({0, y - m_ScrollWheelSize, 0});
      wrapped = true;
    }
  }
  if (wrapped) Call(onElementChange);
}

float SlotMachine::StepDisplacement(float dt, float reelPosition) {
  if (m_IsSmoothStopping) {
    m_CurrentScrollVelocity = std::max(m_CurrentScrollVelocity - m_StopDeceleration * dt, 0.f);
    // The distance is taken from the reel's mean position, not from the chosen symbol. At 10 from
    // the line a step is limited to 3.
    const float q = std::fabs(reelPosition - m_TargetElementY);
    const float s = m_CurrentScrollVelocity * dt;
    return q < kApproachWindow ? std::min(s, kApproachShare * q) : s;
  }
  if (m_CurrentScrollPos >= m_TotalScrollDistance) return 0;
  m_ElapsedTime += dt;
  // Without a positive acceleration (a script's setting) the reel goes at
  // its minimum speed rather than never moving.
  if (m_CurrentAccel > 0 && m_ElapsedTime < std::sqrt(m_TotalScrollDistance / m_CurrentAccel))
    m_CurrentScrollVelocity += m_CurrentAccel * dt;
  else
    m_CurrentScrollVelocity = std::max(m_MinSpeed, m_CurrentScrollVelocity - m_CurrentAccel * dt);
  const float remaining = m_TotalScrollDistance - m_CurrentScrollPos;
  float s = m_CurrentScrollVelocity * dt;
  // The last step is cut to what is left, so the reel does not run past the planned distance.
  if (s >= remaining) {
    s = remaining;
    m_CurrentScrollPos = m_TotalScrollDistance;  // exactly, whatever the rounding of the sum
  } else {
    m_CurrentScrollPos += s;
  }
  return s;
}

// Mean height of the symbols that still exist, or 0 without any. One symbol wrapping lifts the
// mean by wheel size over count, which is one pitch for a full reel: 1205 / 5 = 241.
float SlotMachine::ReelPosition() const {
  float sum = 0;
  int live = 0;
  for (auto& ref : m_Elements)
    if (const engine::Transform* t = ref.Get()) {
      sum += t->localPosition().y;
      ++live;
    }
  return live > 0 ? sum / static_cast<float>(live) : 0.f;
}

void SlotMachine::MoveAll(float dy) {
  if (dy == 0) return;
  for (auto& ref : m_Elements)
    if (engine::Transform* t = ref.Get()) {
      engine::Vector3 p = t->localPosition();
      p.y += dy;
      t->SetLocalPosition(p);
    }
}

void SlotMachine::CompleteRoll() {
  engine::Log::Info("SlotMachine: 滚动完成");
  // The flags are cleared before onRollFinish runs, so that callback can call StartRoll without
  // being refused as already rolling.
  m_IsRolling = m_IsSpinning = m_IsSmoothStopping = false;
  engine::Log::Info("SlotMachine: 平滑停止完成，目标元素" + std::to_string(m_DesiredStopElement) + "已停在奖励位置");
  Call(onRollFinish);
}

// Ends the roll on whichever symbol is nearest to the line, which need not be the chosen one. On a
// resting reel it does nothing, and onRollFinish does not run.
void SlotMachine::StopRoll() {
  if (!m_IsRolling) return;
  engine::Log::Info("SlotMachine: 立即停止滚动");
  m_IsRolling = m_IsSpinning = m_IsSmoothStopping = false;
  SnapToNearest();
  Call(onRollFinish);
}

void SlotMachine::SnapToNearest() {
  engine::Log::Info("SlotMachine: 对齐到最近位置");
  const engine::Transform* nearest = nullptr;
  float best = 0;
  for (auto& ref : m_Elements) {
    const engine::Transform* t = ref.Get();
    if (!t) continue;
    const float d = std::fabs(t->localPosition().y - m_RewardPositionY);
    if (!nearest || d < best) {
      nearest = t;
      best = d;
    }
  }
  if (!nearest) return;
  // The whole reel moves by the signed gap, so the spacing is kept. On a tie the symbol earlier in
  // the list wins.
  MoveAll(m_RewardPositionY - nearest->localPosition().y);
  engine::Log::Info("SlotMachine: 已对齐到最近元素，距离: " + Num(best));
}

void SlotMachine::ResetToInitialPosition() {
  engine::Log::Info("SlotMachine: 重置到初始位置");
  // StopRoll may run onRollFinish, which can destroy the reel; this reference shows whether there
  // is still something to arrange.
  engine::Ref<SlotMachine> self(this);
  StopRoll();
  if (!self) return;
  ArrangeElements();
  CalculateScrollParameters();
}

// Changes the bounds and wheel size but leaves the symbols where they are. The new pitch reaches
// them at the next ArrangeElements, for example through ResetToInitialPosition.
void SlotMachine::SetElementDimensions(float height, float spacing) {
  m_ElementHeight = height;
  m_SpaceY = spacing;
  CalculateScrollParameters();
  engine::Log::Info("SlotMachine: 设置元素尺寸 - 高度: " + Num(height) + ", 间距: " + Num(spacing));
}

void SlotMachine::SetRewardPosition(float y) {
  m_RewardPositionY = y;
  ArrangeElements();
  CalculateScrollParameters();
  engine::Log::Info("SlotMachine: 设置奖励位置: " + Num(y));
}

std::string SlotMachine::GetRollStatus() const {
  if (!m_IsRolling) return "已停止";
  if (!m_IsSpinning) return "准备中";
  // The pad puts this switch a little later than the one in StepDisplacement: about 0.96 instead
  // of 0.94 seconds for 1446 at 1624.4445.
  if (m_ElapsedTime < std::sqrt((m_TotalScrollDistance + kDistancePad) / m_CurrentAccel)) return "加速中";
  return "减速中";
}

// Keeps its last value after a roll until the next StartRoll, and can fall during a roll when
// StopAtElement lengthens the distance.
float SlotMachine::GetRollProgress() const {
  if (m_TotalScrollDistance <= 0) return 0;
  return std::clamp(m_CurrentScrollPos / m_TotalScrollDistance, 0.f, 1.f);
}

// An unknown index gives the zero vector, which a caller cannot tell from a symbol that really is
// at the origin.
engine::Vector3 SlotMachine::GetElementPosition(int index) const {
  const engine::Transform* t = Element(index);
  return t ? t->localPosition() : engine::Vector3{};
}

bool SlotMachine::Call(const lua::Function& fn) {
  if (!fn.valid()) return true;
  engine::Ref<SlotMachine> self(this);
  // The local copy keeps the function alive even when the callback destroys the reel that held it.
  // Code added after a Call must check the result before touching a member.
  const lua::Function copy = fn.Clone();
  copy.Call();
  return self.Get() != nullptr;
}

}  // namespace shell
