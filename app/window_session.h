#pragma once
// --window: the run shown in a desktop window. The window's events are
// taken before each frame's input (they become the engine's injected
// input), the frame is drawn at its end, closing the window quits the run
// as Application.Quit() would, and the mixer plays on the audio device
// unless muted. Settings: the "window" section (open, vsync, fps, mute,
// title); the command line's --window, --fps and --mute win.
#include <memory>
#include <string>

#include "app/command_line.h"

namespace engine {
class Player;
class Settings;
}  // namespace engine

namespace app {

struct WindowChoice {
  bool open = false;
  bool vsync = true;
  int fps = 0;  // 0: the application's target frame rate
  bool mute = false;
  std::string title;
};
// Throws engine::SettingsError on a bad window setting.
WindowChoice ChooseWindow(const CommandLine& cl, const engine::Settings& settings);

class WindowSession {
 public:
  // Null and `error` (one line) when the window cannot be opened.
  static std::unique_ptr<WindowSession> Open(const WindowChoice& choice, std::string* error);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Before the run: the frame services and the sound.
  void Attach(engine::Player& player);
  // After the run, before the Player shuts down.
  void Detach(engine::Player& player);
  // The window's last frame as a PNG file.
  bool WriteSnapshot(const std::string& path, std::string* error);

 private:
  struct Impl;
  explicit WindowSession(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
