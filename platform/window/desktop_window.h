#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context that
// shows the screen (engine::Screen's size) scaled to fit, letterboxed, and
// turns the mouse, the wheel, keys and typed text into the engine's input
// through the same injection the automation uses. The mouse is touch 0;
// holding Ctrl while dragging adds touch 1, mirrored about the press point
// (a pinch). Main thread only; one window at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math.h"
#include "window/damage.h"

union SDL_Event;
struct SDL_Window;

namespace engine {
class Texture;
}

namespace window {

class GlRenderer;
class GlSurface;

struct WindowOptions {
  std::string title;
  int screenWidth = 0, screenHeight = 0;  // the device screen, in pixels
  // The largest share of the desktop the window takes at first.
  double desktopShare = 0.9;
  bool vsync = true;
  bool hidden = false;  // made but not shown (tests)
};

class DesktopWindow {
 public:
  // Null and `error` (one line) when there is no display or no OpenGL 3.3.
  static std::unique_ptr<DesktopWindow> Open(const WindowOptions& options, std::string* error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Takes the window's events: input is injected, closing asks to quit.
  void PumpEvents();
  bool closeRequested() const { return closeRequested_; }
  // Draws the canvases and shows them. Unless `force`, only what changed
  // since the last frame shown is drawn again, and a frame in which
  // nothing changed is not drawn at all. True when drawn.
  bool Present(bool force = false);
  // What the window shows inside its letterbox, at the drawn size.
  std::shared_ptr<engine::Texture> ReadBack();

  SDL_Window* sdlWindow() const { return window_; }
  uint32_t windowId() const;
  // The letterboxed screen in window coordinates (points, top-left origin).
  engine::Rect viewportInWindow() const;
  // A point of the window (top-left origin) as a screen point.
  engine::Vector2 ToScreen(int x, int y) const;
  int64_t framesDrawn() const { return framesDrawn_; }

 private:
  DesktopWindow() = default;
  void Handle(const SDL_Event& event);
  void Layout();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<GlSurface> screen_;
  WindowOptions options_;
  bool closeRequested_ = false;
  bool mouseDown_ = false, pinching_ = false;
  engine::Vector2 pressPoint_{};
  // The letterbox in drawable pixels (bottom-left origin) and in points.
  int boxX_ = 0, boxY_ = 0, boxW_ = 1, boxH_ = 1, drawableW_ = 1, drawableH_ = 1;
  engine::Rect boxPoints_{};
  // What the last frame shown drew, and room for the next one's.
  std::vector<DrawnPiece> shown_, spare_;
  bool dirty_ = true;
  int64_t framesDrawn_ = 0;
};

}  // namespace window
