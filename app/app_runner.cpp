/*
 * Turns command-line arguments into one complete run and an exit status. Run deals with a bad
 * command line and with the options that just print, then hands over to RunParsed, which works in
 * two stages. In the first, an exception ends with kExitStartup; in the second, which builds the
 * Player, loads the scene, runs frames and tears down, it ends with kExitFailed. Failures that are
 * not exceptions are collected as strings and reported after the preferences are saved.
 * Process-wide state, such as the player pointer the signal handler reads and the current package,
 * is put back by scope objects.
 */
#include "app/app_runner.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>

#include "app/lua_api.h"
#include "app/script_driver.h"
#include "app/startup_watch.h"
#include "app/stop_watchdog.h"
#include "app/window_session.h"
#include "engine/assets/package.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/wav_file_writer.h"
#include "engine/clock.h"
#include "engine/device/platform.h"
#include "engine/device/preferences.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/player.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/ui/snapshot/snapshot.h"
#include "engine/ui/ui_frame_services.h"
#include "lua/script_errors.h"
#include "shell/boot/boot_console.h"
#include "shell/boot/content_update.h"
#include "shell/boot/game_manager.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/install.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Carries a message that is already complete for the user: RunParsed prints it after the program
// prefix and returns kExitStartup.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// As the package quotes its own names.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Resolves a relative path against the working directory and tidies it as text, so the path need
// not exist and links are not followed. With a working directory of /w, "a/../b/" becomes "/w/b";
// the size check keeps a bare "/" from becoming empty.
std::string AbsolutePath(const std::string& path) {
  std::string abs = fs::absolute(path).lexically_normal().string();
  while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
  return abs;
}

// An existing folder is fine. `what` goes into the message, as in "cannot create the cache
// folder".
void MakeFolder(const std::string& path, const char* what) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // The path may exist as something other than a folder, which has to stop the run here and not at
  // the first write below it.
  if (!ec && !fs::is_directory(path, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw StartupError(std::string("cannot create the ") + what + " " + path + ": " + ec.message());
}

// A settings file replaces the package's settings.json as a whole; the two are not merged.
engine::Settings LoadSettings(const CommandLine& cl, const engine::Package& package) {
  engine::Settings settings;
  if (!cl.settingsFile.empty()) {
    settings = engine::Settings::LoadFile(cl.settingsFile);
  } else {
    std::string error;
    auto text = package.Read("settings.json", &error);
    if (!text) throw StartupError(error);
    // Names the source of the text: for a zip the entry is written after "!/", for a folder it is
    // the ordinary file path.
    const std::string origin =
        package.isZip() ? package.path() + "!/settings.json" : (fs::path(package.path()) / "settings.json").string();
    settings = engine::Settings::Parse(*text, origin);
  }
  // Applied last, so an override wins whichever source the settings came from.
  settings.ApplyOverrides(cl.overrides);
  return settings;
}

void TrustExtraCa(const engine::Settings& settings) {
  const std::string ca = settings.GetString("tls.ca_file");
  if (ca.empty()) {
    // The extra CA file belongs to the WebRequest class, not to one run, so an empty setting has
    // to clear what an earlier run in this process may have left.
    engine::WebRequest::SetExtraCaFile("");
    return;
  }
  const std::string abs = AbsolutePath(ca);
  std::ifstream probe(abs, std::ios::binary);
  // Opening a folder for reading can succeed on Linux, so a good stream alone does not prove that
  // there is a file to read.
  if (!probe || fs::is_directory(abs))
    throw StartupError("tls.ca_file " + abs + " cannot be read: " + (probe ? "is a folder" : std::strerror(errno)));
  engine::WebRequest::SetExtraCaFile(abs);
}

// SIGINT/SIGTERM only ask the running Player to quit (an atomic store); a
// second signal gets the default action, so a stuck run can still be killed.
std::atomic<engine::Player*> g_running{nullptr};
// A signal handler may use an atomic only if it is lock-free; one built on a lock could deadlock
// when the signal interrupts the thread holding it.
static_assert(std::atomic<engine::Player*>::is_always_lock_free);

// Runs in signal context, so anything added here must be async-signal-safe: no allocation, logging
// or locks. The pointer is null when no QuitSignals is alive.
extern "C" void OnQuitSignal(int) {
  if (engine::Player* p = g_running.load()) p->RequestQuit();
  StopWatchdog::NoteSignal();  // a script that never returns does not see the request
}

// Holds the two handlers for the length of its scope. Only one may be alive at a time, since
// g_running has room for one player, and that player must outlive it.
class QuitSignals {
 public:
  explicit QuitSignals(engine::Player& player) {
    // Set before the handlers go in, so that a signal arriving right after sigaction already finds
    // the player.
    g_running = &player;
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    // The reset is kept per signal number: a second SIGINT ends the process, but a SIGTERM after
    // one SIGINT still runs the handler once.
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, &oldInt_);
    sigaction(SIGTERM, &sa, &oldTerm_);
  }
  ~QuitSignals() {
    // The old handlers return before the pointer is cleared, the reverse of the constructor's
    // order.
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
    g_running = nullptr;
  }
  // A copy would restore the handlers and clear g_running a second time, possibly while the
  // original is still in use.
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Forgets the platform profile and the current package however the run ends.
struct PlatformScope {
  ~PlatformScope() {
    engine::Platform::Shutdown();
    engine::Package::SetCurrent(nullptr);
  }
};

// How long a --fast frame waits at most for I/O on its way.
constexpr double kFastFrameIoWait = 0.005;

// --fast runs on the frame clock: engine time moves on one target frame per
// frame, however quickly frames run.
std::unique_ptr<engine::Clock> MakeClock(bool fast) {
  // The caller also has to turn off pacing for a fast run; RunParsed does so in its call to
  // player.Run.
  if (fast) return std::make_unique<engine::VirtualFrameClock>();
  return std::make_unique<engine::RealClock>();
}

// Logged once, so that any run can be repeated with its seed.
void SeedRandomSource(engine::Player& player, std::optional<uint64_t> given) {
  // Tests whether a seed was given, not its value, so --seed 0 is honoured and does not fall back
  // to the time.
  const uint64_t seed = given ? *given : static_cast<uint64_t>(player.clock().UtcMillis());
  player.random().Seed(seed);
  engine::Log::Info("Random seed " + std::to_string(seed) + " (--seed " + std::to_string(seed) + " repeats this run)");
}

shell::UpdatePromptPolicy PromptPolicy(UpdateMode mode) {
  switch (mode) {
    case UpdateMode::Accept: return shell::UpdatePromptPolicy::Accept;
    case UpdateMode::Skip: return shell::UpdatePromptPolicy::Skip;
    case UpdateMode::Ask: return shell::UpdatePromptPolicy::Ask;
  }
  return shell::UpdatePromptPolicy::Ask;
}

// The --audio-out file, made before the run so that a path that cannot be
// written stops it at once instead of after it.
std::unique_ptr<engine::WavFileWriter> OpenAudioOut(const std::string& path) {
  const fs::path abs = AbsolutePath(path);
  std::error_code ec;
  // The error is dropped on purpose: if the folder is missing, creating the file just below fails
  // and supplies the message.
  if (abs.has_parent_path()) fs::create_directories(abs.parent_path(), ec);
  std::string error;
  auto writer =
      engine::WavFileWriter::Create(abs.string(), engine::AudioMixer::kSampleRate, engine::AudioMixer::kChannels, &error);
  if (!writer) throw StartupError("--audio-out: " + error);
  return writer;
}

int RunParsed(const CommandLine& cl, const Environment& env, std::ostream& out, std::ostream& err) {
  // Declared first and so destroyed last, after the window and the audio writer. It stays null
  // until the platform is about to be configured, so an earlier failure does not shut down a
  // platform that was not set up.
  std::unique_ptr<PlatformScope> platformScope;
  std::unique_ptr<engine::WavFileWriter> audioOut;  // outlives the Player, whose mixer writes to it
  std::unique_ptr<WindowSession> window;            // outlives the Player too
  try {
    std::string error;
    auto package = engine::Package::Open(cl.package, &error);
    if (!package) throw StartupError(error);
    engine::Settings settings = LoadSettings(cl, *package);
    // Comes after the overrides, so the effective values are printed, and before any folder is
    // made or the scene is looked up.
    if (cl.printSettings) {
      out << settings.Describe() << "\n";
      return kExitOk;
    }
    const std::string sceneEntry = "scenes/" + cl.scene + ".json";
    if (!package->Exists(sceneEntry))
      throw StartupError("Package " + Quoted(package->path()) + ": no start-up scene " + Quoted(sceneEntry));
    if (!cl.script.empty() && !std::ifstream(cl.script))
      throw StartupError("--script: " + Quoted(cl.script) + " cannot be read");

    const std::string data = AbsolutePath(cl.data);
    const std::string cache = data + "/cache";
    MakeFolder(data, "data folder");
    MakeFolder(cache, "cache folder");
    if (!cl.audioOut.empty()) audioOut = OpenAudioOut(cl.audioOut);

    // Made just before Configure, so that a failure in any later step also undoes the platform
    // set-up.
    platformScope = std::make_unique<PlatformScope>();
    engine::Platform::Configure(settings, {AbsolutePath(package->path()), data, cache});
    TrustExtraCa(settings);
    shell::CheckSettings();
    engine::Package::SetCurrent(package);
    shell::ContentUpdate::reextract = cl.reextract;
    engine::Log::Info("Data folder: " + shell::Util::DataPath() + " (content, Cache/, snapshots; preferences in " +
                      engine::Preferences::filePath() + ")");
    if (const WindowChoice choice = ChooseWindow(cl, settings); choice.open) {
      std::string why;
      window = WindowSession::Open(choice, &why);
      if (!window) throw StartupError(why);
    }
  } catch (const StartupError& e) {
    err << "appcradle: " << e.what() << std::endl;
    return kExitStartup;
  } catch (const engine::SettingsError& e) {
    err << "appcradle: " << e.what() << std::endl;
    return kExitStartup;
  } catch (const std::bad_alloc&) {
    // bad_alloc and the two error types above derive from std::exception or may do so, and
    // handlers are tried in order, so the general one has to stay last.
    err << "appcradle: out of memory during start-up" << std::endl;
    return kExitStartup;
  } catch (const std::exception& e) {
    err << "appcradle: start-up failed: " << e.what() << std::endl;
    return kExitStartup;
  }

  // Remembered so that the check at the end counts only errors logged from here on, not those of
  // an earlier run.
  const uint64_t scriptErrorsBefore = lua::ScriptErrorCount();
  std::string startupFailure, scriptFailure, snapshotFailure, audioFailure;
  try {
    shell::Install();
    shell::BootConsole::Install(
        std::make_shared<shell::TerminalBootConsole>(PromptPolicy(cl.update), env.stderrIsTerminal, err, std::cin));
    // Local to this try block, so it is destroyed before the window and the writer, also when an
    // exception leaves the block.
    engine::Player player(MakeClock(cl.fast), engine::UiFrameServices());
    SeedRandomSource(player, cl.seed);
    // Added before the scene loads, so sound from the first frame on reaches the file.
    if (audioOut) engine::AudioMixer::Current()->AddSink(audioOut.get());
    if (window) window->Attach(player);
    engine::Platform::AttachPlayer(player);
    // Scripts may already run while the scene loads.
    StopWatchdog watchdog(player, cl.seconds);
    {
      // The inner block ends the signal handling before the snapshot and the shutdown, and well
      // before the player is destroyed.
      QuitSignals signals(player);
      // A run in the same process before this one left the flag set.
      shell::GameManager::initialize = false;
      std::unique_ptr<ScriptDriver> script;
      if (!cl.script.empty()) script = std::make_unique<ScriptDriver>(player, cl.script);
      engine::Scenes::LoadScene(cl.scene);
      StartupWatch watch(player, cl.scene);  // its check runs after the load
      // A fast run is unpaced and may wait up to 0.005 s per frame for I/O; a paced run passes 0.
      player.Run({cl.frames, cl.seconds, !cl.fast, cl.fast ? kFastFrameIoWait : 0});
      startupFailure = watch.failure();
      // A limit that ends the content check looks like a run that did nothing.
      if (startupFailure.empty() && !player.quitRequested() && !shell::GameManager::initialize &&
          engine::SceneObject::Find(shell::ManagerName::Game))
        err << "appcradle: the run reached its " << (cl.frames >= 0 ? "--frames" : "--seconds")
            << " limit before the game's scripts started (the content check and update were still running)"
            << std::endl;
      // Copied out here because the driver is destroyed at the end of this block.
      if (script) scriptFailure = script->failure();
    }
    watchdog.Stopping();
    // The screen as the run left it, before the scene goes.
    if (!cl.snapshot.empty() && window) window->WriteSnapshot(AbsolutePath(cl.snapshot), &snapshotFailure);
    else if (!cl.snapshot.empty()) engine::Snapshot::WritePng(AbsolutePath(cl.snapshot), &snapshotFailure);
    if (window) window->Detach(player);
    if (audioOut) {
      // Detached first, so the mixer cannot write to a closed file. Close reports a failure
      // through audioFailure, which is checked further down.
      engine::AudioMixer::Current()->RemoveSink(audioOut.get());
      audioOut->Close(&audioFailure);
    }
    player.Shutdown();
    shell::Uninstall();
  } catch (const std::exception& e) {
    shell::BootConsole::Install(nullptr);  // it writes to the caller's `err`
    // Saved on failure too. The result is not looked at, since the run already reports a failure
    // with the same status.
    engine::Preferences::Save();
    err << "appcradle: the run failed: " << e.what() << std::endl;
    return kExitFailed;
  }
  if (!engine::Preferences::Save()) {
    err << "appcradle: the preferences could not be saved to " << engine::Preferences::filePath() << std::endl;
    return kExitFailed;
  }
  // From here the first failure found decides both the line and the status. A start-up failure
  // comes first because it alone gives 2: if the script also failed, that is not printed.
  if (!startupFailure.empty()) {
    err << "appcradle: " << startupFailure << std::endl;
    return kExitStartup;
  }
  if (!scriptFailure.empty()) {
    err << "appcradle: " << scriptFailure << std::endl;
    return kExitFailed;
  }
  if (!snapshotFailure.empty()) {
    err << "appcradle: " << snapshotFailure << std::endl;
    return kExitFailed;
  }
  if (!audioFailure.empty()) {
    err << "appcradle: " << audioFailure << std::endl;
    return kExitFailed;
  }
  const uint64_t scriptErrors = lua::ScriptErrorCount() - scriptErrorsBefore;
  if (cl.failOnScriptError && scriptErrors > 0) {
    err << "appcradle: " << scriptErrors << (scriptErrors == 1 ? " script error was" : " script errors were")
        << " logged (--fail-on-script-error)" << std::endl;
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

// Returns the exit status instead of ending the process. Help is tested before the Lua reference,
// and both go to `out`, while errors go to `err`.
int Run(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err) {
  CommandLine cl;
  try {
    cl = ParseCommandLine(args, env);
  } catch (const UsageError& e) {
    err << "appcradle: " << e.what() << std::endl;
    return kExitStartup;
  }
  if (cl.help) {
    out << HelpText();
    return kExitOk;
  }
  if (cl.luaApi) {
    out << LuaApiReference();
    return kExitOk;
  }
  return RunParsed(cl, env, out, err);
}

int Main(int argc, char** argv) {
  // Skips argv[0], because the parser expects the arguments without the program name.
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args, Environment::FromProcess(), std::cout, std::cerr);
}

}  // namespace app
