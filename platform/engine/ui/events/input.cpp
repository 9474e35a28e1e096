/*
 * Turns injected touch, mouse, key and text changes into the input state of one frame, and answers
 * static reads from that state. Injection calls append to queues on the current player's service;
 * RunPhase then drains them, so a read made between an injection and the next phase still gives
 * the old state. Changes that must wait go into a second list, which is swapped in as the queue
 * for the next frame.
 */
#include "engine/ui/events/input.h"

#include <algorithm>
#include <cmath>

#include "engine/player.h"

namespace engine {

InputService* InputService::Current() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<InputService>() : nullptr;
}

// The clock is read once, so all touch changes taken in a frame share one time stamp. Text has no
// press and release to keep apart, so the whole queue becomes this frame's string.
void InputService::RunPhase() {
  Player* player = Player::CurrentOrNull();
  const double now = player ? player->RealTimeSinceStart() : 0;
  ApplyTouches(now);
  ApplyMouse();
  ApplyKeys();
  inputString_.clear();
  inputString_.swap(textQueue_);
}

void InputService::ApplyTouches(double now) {
  // A lifted finger stays readable for the one frame in which it ended. Removing it before the
  // queue is read lets the same finger id begin again as a new touch.
  std::erase_if(touches_,
                [](const Touch& t) { return t.phase == TouchStage::Ended || t.phase == TouchStage::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchStage::Stationary;
    t.deltaPosition = {};
  }
  // A finger that changed already this frame keeps the rest of its queue
  // (in order) for later frames.
  std::vector<int>& changed = changedFingers_;
  changed.clear();
  touchLater_.clear();
  for (const TouchChange& c : touchQueue_) {
    if (std::find(changed.begin(), changed.end(), c.fingerId) != changed.end()) {
      touchLater_.push_back(c);
      continue;
    }
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == c.fingerId; });
    if (it == touches_.end()) {
      // The finger is not marked as changed here, so a Began queued behind this entry is still
      // taken in the same frame.
      if (c.phase != TouchStage::Began) continue;  // an unknown finger cannot move or lift
      Touch t;
      t.fingerId = c.fingerId;
      t.phase = TouchStage::Began;
      t.position = t.rawPosition = c.position;
      t.time = now;
      const float dx = c.position.x - lastTap_.position.x, dy = c.position.y - lastTap_.position.y;
      const bool near = std::sqrt(dx * dx + dy * dy) <= kTapDistance;
      // The time runs from the last lift to this press. After a first tap lifted at 2.0 s, a press
      // at 2.3 s and 30 pixels away gives 2; one at 2.6 s gives 1. The starting time of -1 means
      // no tap yet.
      t.tapCount = lastTap_.time >= 0 && now - lastTap_.time <= kTapTime && near ? lastTap_.count + 1 : 1;
      touches_.push_back(t);
    } else {
      Touch& t = *it;
      // A second Began for a finger that is down moves it.
      t.phase = c.phase == TouchStage::Began ? TouchStage::Moved : c.phase;
      // The deltas need the old position and time, so both are taken before those fields are
      // overwritten.
      t.deltaPosition = {c.position.x - t.position.x, c.position.y - t.position.y};
      t.position = c.position;
      t.deltaTime = static_cast<float>(now - t.time);
      t.time = now;
      if (t.phase == TouchStage::Moved && t.deltaPosition.x == 0 && t.deltaPosition.y == 0)
        t.phase = TouchStage::Stationary;
      if (t.phase == TouchStage::Ended) lastTap_ = {t.position, now, t.tapCount};
    }
    changed.push_back(c.fingerId);
  }
  // The old queue's storage becomes the spare list, cleared at the next call.
  touchQueue_.swap(touchLater_);
}

void InputService::ApplyMouse() {
  for (ButtonState& b : buttons_) b.down = b.up = false;
  scrollDelta_ = {};
  // Everything after a second change of one button waits, so positions
  // stay in order with the presses.
  bool changed[3] = {false, false, false};
  size_t i = 0;
  for (; i < mouseQueue_.size(); ++i) {
    const MouseChange& c = mouseQueue_[i];
    mousePresent_ = true;
    if (c.kind == MouseChange::Kind::Move) {
      mousePosition_ = c.value;
    } else if (c.kind == MouseChange::Kind::Scroll) {
      // Scrolls within a frame add up, while for moves the last position wins.
      scrollDelta_ = {scrollDelta_.x + c.value.x, scrollDelta_.y + c.value.y};
    } else if (ValidButton(c.button)) {
      const auto b = static_cast<size_t>(c.button);
      // Leaves i on this change, so it heads the next frame's queue. With left down, move to A,
      // left up, move to B queued, this frame shows the press at A and the next the release at B.
      if (changed[b]) break;
      if (buttons_[b].held == c.down) continue;  // no change
      changed[b] = true;
      buttons_[b].held = c.down;
      (c.down ? buttons_[b].down : buttons_[b].up) = true;
    }
  }
  mouseLater_.assign(mouseQueue_.begin() + static_cast<std::ptrdiff_t>(i), mouseQueue_.end());
  mouseQueue_.swap(mouseLater_);
}

void InputService::ApplyKeys() {
  for (ButtonState& k : keys_) k.down = k.up = false;
  std::array<bool, static_cast<size_t>(Key::Count)> changed{};
  size_t i = 0;
  for (; i < keyQueue_.size(); ++i) {
    const KeyChange& c = keyQueue_[i];
    const auto k = static_cast<size_t>(c.key);
    if (k >= keys_.size()) continue;
    // Stops the whole queue, not just this key, so changes of different keys keep their order.
    if (changed[k]) break;
    if (keys_[k].held == c.down) continue;
    changed[k] = true;
    keys_[k].held = c.down;
    (c.down ? keys_[k].down : keys_[k].up) = true;
  }
  keyLater_.assign(keyQueue_.begin() + static_cast<std::ptrdiff_t>(i), keyQueue_.end());
  keyQueue_.swap(keyLater_);
}

// ---- facade ---------------------------------------------------------------

namespace {
// Looked up afresh for every read, since the player can change or be absent. The const result
// keeps readers from queueing input.
const InputService* Reading() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<InputService>() : nullptr;
}
}  // namespace

int Input::touchCount() {
  const auto* s = Reading();
  return s ? static_cast<int>(s->touches().size()) : 0;
}

Touch Input::GetTouch(int index) {
  const auto* s = Reading();
  // The default touch has phase Began, so check the index against touchCount before trusting the
  // phase.
  if (!s || index < 0 || index >= static_cast<int>(s->touches().size())) return {};
  return s->touches()[static_cast<size_t>(index)];
}

Vector2 Input::mousePosition() {
  const auto* s = Reading();
  return s ? s->mousePosition() : Vector2{};
}
bool Input::mousePresent() {
  const auto* s = Reading();
  return s && s->mousePresent();
}
bool Input::GetMouseButton(int button) {
  const auto* s = Reading();
  return s && s->mouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
  const auto* s = Reading();
  return s && s->mouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
  const auto* s = Reading();
  return s && s->mouseButtonUp(button);
}
Vector2 Input::mouseScrollDelta() {
  const auto* s = Reading();
  return s ? s->mouseScrollDelta() : Vector2{};
}
bool Input::GetKey(Key key) {
  const auto* s = Reading();
  return s && s->key(key);
}
bool Input::GetKeyDown(Key key) {
  const auto* s = Reading();
  return s && s->keyDown(key);
}
std::string Input::inputString() {
  const auto* s = Reading();
  return s ? s->inputString() : std::string();
}

// Without a service the change is dropped, not kept for a later player.
void Input::InjectTouchBegan(int fingerId, Vector2 position) {
  if (auto* s = InputService::Current()) s->QueueTouch({fingerId, TouchStage::Began, position});
}
void Input::InjectTouchMoved(int fingerId, Vector2 position) {
  if (auto* s = InputService::Current()) s->QueueTouch({fingerId, TouchStage::Moved, position});
}
void Input::InjectTouchEnded(int fingerId, Vector2 position) {
  if (auto* s = InputService::Current()) s->QueueTouch({fingerId, TouchStage::Ended, position});
}
void Input::InjectMouseMove(Vector2 position) {
  if (auto* s = InputService::Current()) s->QueueMouse({InputService::MouseChange::Kind::Move, position, 0, false});
}
void Input::InjectMouseButton(int button, bool down) {
  if (auto* s = InputService::Current()) s->QueueMouse({InputService::MouseChange::Kind::Button, {}, button, down});
}
void Input::InjectMouseScroll(Vector2 delta) {
  if (auto* s = InputService::Current()) s->QueueMouse({InputService::MouseChange::Kind::Scroll, delta, 0, false});
}
void Input::InjectKey(Key key, bool down) {
  if (auto* s = InputService::Current()) s->QueueKey({key, down});
}
void Input::InjectText(std::string_view utf8) {
  if (auto* s = InputService::Current()) s->QueueText(utf8);
}

}  // namespace engine
