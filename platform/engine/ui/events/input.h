#pragma once
// Touches, the mouse, keys and typed text as the current frame sees them.
// Nothing reads a device: everything arrives by injection (tests, the
// automation, a future platform layer) and is queued until the next frame's
// input phase, which turns the queue into this frame's state.
//
// One change per finger (and per mouse button, per key) is taken each
// frame; a second change in the same frame waits for the next one, so a
// press and a release injected together still show as a press frame and a
// release frame. Every time stamp comes from the engine clock.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame_service.h"
#include "engine/math.h"

namespace engine {

enum class TouchStage { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchStage phase = TouchStage::Began;
  Vector2 position{};
  Vector2 rawPosition{};    // where it began
  Vector2 deltaPosition{};  // since the last frame
  float deltaTime = 0;      // seconds since its last change
  int tapCount = 1;         // quick taps at one place count up
  double time = 0;          // engine clock of its last change (realtime seconds)
};

// Keys the event system reads for navigation; typed characters go through
// InjectText instead.
enum class Key { Return, Escape, Tab, LeftArrow, RightArrow, UpArrow, DownArrow, Count };

// The service behind Input: one per Player, in FramePhase::Input.
class InputService final : public FrameService {
 public:
  // The running Player's service; null without a Player or when it was made
  // without the UI services (UiFrameServices).
  static InputService* Current();

  void RunPhase() override;

  struct TouchChange {
    int fingerId;
    TouchStage phase;  // Began, Moved, Ended or Canceled
    Vector2 position;
  };
  struct MouseChange {
    enum class Kind { Move, Button, Scroll } kind;
    Vector2 value{};
    int button = 0;
    bool down = false;
  };
  struct KeyChange {
    Key key;
    bool down;
  };

  void QueueTouch(TouchChange change) { touchQueue_.push_back(change); }
  void QueueMouse(MouseChange change) { mouseQueue_.push_back(change); }
  void QueueKey(KeyChange change) { keyQueue_.push_back(change); }
  void QueueText(std::string_view utf8) { textQueue_.append(utf8); }
  // Nothing waits for a later frame.
  bool idle() const { return touchQueue_.empty() && mouseQueue_.empty() && keyQueue_.empty() && textQueue_.empty(); }

  const std::vector<Touch>& touches() const { return touches_; }
  Vector2 mousePosition() const { return mousePosition_; }
  bool mousePresent() const { return mousePresent_; }
  bool mouseButton(int b) const { return ValidButton(b) && buttons_[static_cast<size_t>(b)].held; }
  bool mouseButtonDown(int b) const { return ValidButton(b) && buttons_[static_cast<size_t>(b)].down; }
  bool mouseButtonUp(int b) const { return ValidButton(b) && buttons_[static_cast<size_t>(b)].up; }
  Vector2 mouseScrollDelta() const { return scrollDelta_; }
  bool key(Key k) const { return keys_[static_cast<size_t>(k)].held; }
  bool keyDown(Key k) const { return keys_[static_cast<size_t>(k)].down; }
  const std::string& inputString() const { return inputString_; }

  // Taps closer than this in time (seconds) and space (pixels) count up.
  static constexpr double kTapTime = 0.5;
  static constexpr float kTapDistance = 40;

 private:
  struct ButtonState {
    bool held = false, down = false, up = false;
  };
  static bool ValidButton(int b) { return b >= 0 && b < 3; }
  void ApplyTouches(double now);
  void ApplyMouse();
  void ApplyKeys();

  std::vector<TouchChange> touchQueue_, touchLater_;
  std::vector<int> changedFingers_;  // this frame's; kept, so that a frame of touches allocates nothing
  std::vector<MouseChange> mouseQueue_, mouseLater_;
  std::vector<KeyChange> keyQueue_, keyLater_;
  std::string textQueue_;

  std::vector<Touch> touches_;
  struct LastTap {
    Vector2 position{};
    double time = -1;
    int count = 0;
  } lastTap_;
  Vector2 mousePosition_{};
  bool mousePresent_ = false;
  std::array<ButtonState, 3> buttons_{};
  Vector2 scrollDelta_{};
  std::array<ButtonState, static_cast<size_t>(Key::Count)> keys_{};
  std::string inputString_;
};

// The current Player's input. Reads answer "nothing" without a Player.
class Input {
 public:
  static int touchCount();
  // The touch at `index` (0..touchCount()-1); a default Touch outside.
  static Touch GetTouch(int index);
  static Vector2 mousePosition();
  // True once the mouse has been used: the event system only then follows it.
  static bool mousePresent();
  // Buttons: 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vector2 mouseScrollDelta();
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  // UTF-8 text typed this frame; "\b" is backspace and "\n" return.
  static std::string inputString();

  // Injection: each takes effect in the next frame's input phase. Screen
  // pixels, (0, 0) bottom-left.
  static void InjectTouchBegan(int fingerId, Vector2 position);
  static void InjectTouchMoved(int fingerId, Vector2 position);
  static void InjectTouchEnded(int fingerId, Vector2 position);
  static void InjectMouseMove(Vector2 position);
  static void InjectMouseButton(int button, bool down);
  static void InjectMouseScroll(Vector2 delta);
  static void InjectKey(Key key, bool down);
  static void InjectText(std::string_view utf8);
};

}  // namespace engine
