/*
 * Shows a run in a desktop window and plays its sound. ChooseWindow merges the command line with
 * the settings, Open creates the window, and Attach hooks it into the player's frame: events are
 * pumped in the input phase, the picture is presented at the end of the frame. Detach undoes the
 * hooks, and must come while the player and the window both still exist, since the two services
 * hold references to them.
 */
#include "app/window_session.h"

#include "engine/assets/asset_types.h"
#include "engine/atomic_file.h"
#include "engine/audio/audio_mixer.h"
#include "engine/device/application.h"
#include "engine/device/screen.h"
#include "engine/device/settings.h"
#include "engine/frame_service.h"
#include "engine/log.h"
#include "engine/player.h"
#include "window/audio_device_sink.h"
#include "window/desktop_window.h"

namespace app {

namespace {

// The upper bound holds for the command line's rate as well as the setting's.
constexpr int kMaxFps = 1000;

// Takes the window's events before the frame's input is read.
class WindowEvents final : public engine::FrameService {
 public:
  WindowEvents(window::DesktopWindow& window, engine::Player& player) : window_(window), player_(player) {}
  void RunPhase() override {
    window_.PumpEvents();
    if (window_.closeRequested()) player_.RequestQuit();
  }

 private:
  window::DesktopWindow& window_;
  engine::Player& player_;
};

// Shows the frame once everything in it has run.
class WindowPresent final : public engine::FrameService {
 public:
  explicit WindowPresent(window::DesktopWindow& window) : window_(window) {}
  void RunPhase() override { window_.Present(); }

 private:
  window::DesktopWindow& window_;
};

}  // namespace

WindowChoice ChooseWindow(const CommandLine& cl, const engine::Settings& settings) {
  WindowChoice choice;
  choice.open = cl.window || settings.GetBool("window.open", false);
  choice.vsync = settings.GetBool("window.vsync", true);
  // Only a positive rate on the command line wins: 30 there beats a setting of 60, while 0 leaves
  // the 60.
  const int64_t fps = cl.fps > 0 ? cl.fps : settings.GetInt64("window.fps", 0);
  if (fps < 0 || fps > kMaxFps)
    throw engine::SettingsError("setting window.fps must be from 0 (the target frame rate) to " +
                                std::to_string(kMaxFps));
  choice.fps = static_cast<int>(fps);
  // The rate asked for, or frames back to back (--fast), not the display's.
  if (choice.fps > 0 || cl.fast) choice.vsync = false;
  choice.mute = cl.mute || settings.GetBool("window.mute", false);
  // Falls back from the window's title to the application's name, then to its package name.
  choice.title = settings.GetString("window.title", settings.GetString("app.name", settings.GetString("app.package_name")));
  return choice;
}

// The window and the sound are owned here; the two service pointers are kept only to hand them
// back to the player in Detach.
struct WindowSession::Impl {
  WindowChoice choice;
  std::unique_ptr<window::DesktopWindow> window;
  std::unique_ptr<window::AudioDeviceSink> sound;
  engine::FrameService* events = nullptr;
  engine::FrameService* present = nullptr;
};

WindowSession::WindowSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowSession::~WindowSession() = default;

std::unique_ptr<WindowSession> WindowSession::Open(const WindowChoice& choice, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->choice = choice;
  window::WindowOptions options;
  options.title = choice.title;
  options.screenWidth = engine::Screen::width();
  options.screenHeight = engine::Screen::height();
  options.vsync = choice.vsync;
  impl->window = window::DesktopWindow::Open(options, error);
  if (!impl->window) return nullptr;
  // The constructor is private, out of reach of std::make_unique.
  return std::unique_ptr<WindowSession>(new WindowSession(std::move(impl)));
}

void WindowSession::Attach(engine::Player& player) {
  Impl& s = *impl_;
  if (s.choice.fps > 0) player.SetTargetFrameRate(s.choice.fps);
  // Before the gestures (-1) and the input service (0) of the input phase.
  s.events = &player.AddService<WindowEvents>(engine::FramePhase::Input, -2, *s.window, player);
  // The high order places the presenting behind end-of-frame services with lower numbers, so that
  // it shows their work.
  s.present = &player.AddService<WindowPresent>(engine::FramePhase::EndOfFrame, 1000, *s.window);
  if (s.choice.mute) return;
  std::string error;
  s.sound = window::AudioDeviceSink::Open(engine::AudioMixer::kSampleRate, engine::AudioMixer::kChannels, &error);
  if (!s.sound) {
    // A missing audio device does not end the run; it goes on without sound.
    engine::Log::Warning(error);
    return;
  }
  // The mixer is given a bare pointer, so Detach removes the sink from it before destroying the
  // sink.
  if (auto* mixer = engine::AudioMixer::Current()) mixer->AddSink(s.sound.get());
}

// Copes with an Attach that stopped early for mute or a missing device. A second call finds the
// pointers null and does nothing.
void WindowSession::Detach(engine::Player& player) {
  Impl& s = *impl_;
  if (s.sound)
    if (auto* mixer = engine::AudioMixer::Current()) mixer->RemoveSink(s.sound.get());
  s.sound.reset();
  if (s.events) player.RemoveService(s.events);
  if (s.present) player.RemoveService(s.present);
  s.events = s.present = nullptr;
}

// The reason in `why` is replaced as each stage is reached, so the message names the one that
// failed. `error` must not be null, as a failure writes to it unchecked.
bool WindowSession::WriteSnapshot(const std::string& path, std::string* error) {
  auto picture = impl_->window->ReadBack();
  std::string why = "the window has no picture";
  if (picture) {
    const std::string png = picture->EncodeToPNG();
    why = "PNG encoding failed";
    if (!png.empty() && engine::WriteFileAtomically(path, png, &why)) return true;
  }
  *error = "cannot write the snapshot " + path + ": " + why;
  return false;
}

}  // namespace app
