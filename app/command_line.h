#pragma once
// The `appcradle` command line, parsed apart from the process so tests can
// drive it: the environment it reads comes in as a value.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

// What happens when the content update prompt appears.
enum class UpdateMode { Accept, Skip, Ask };
const char* UpdateModeName(UpdateMode mode);  // "accept", "skip", "ask"

struct Environment {
  std::string xdgDataHome;  // "" when unset
  std::string home;         // "" when unset
  bool stdinIsTerminal = false;
  bool stderrIsTerminal = false;  // progress as one updating bar instead of lines
  static Environment FromProcess();
};

struct CommandLine {
  std::string package;
  std::string data;                    // --data, or the default below the XDG data folder
  std::string settingsFile;            // "" reads the package's settings.json
  std::vector<std::string> overrides;  // --set, in order
  int64_t frames = -1;                 // -1: no limit
  double seconds = -1;                 // -1: no limit
  bool fast = false;
  std::optional<uint64_t> seed;  // --seed; none: taken from the time at start
  UpdateMode update = UpdateMode::Ask;
  std::string scene = "VesperholdScene";
  bool help = false;
  bool luaApi = false;  // --lua-api: print the scripts' API reference and exit
  bool printSettings = false;
  bool failOnScriptError = false;  // a logged script error makes the exit status 1
  std::string script;              // --script: an automation script run beside the game's
  std::string snapshot;            // --snapshot: a PNG of the screen when the run ends
  std::string audioOut;            // --audio-out: the whole run's sound as a WAV file
  bool reextract = false;          // --reextract: copy the package's content again
  bool window = false;             // --window: show the run in a desktop window
  int fps = 0;                     // --fps: the window's frame rate instead of the display's (0: not given)
  bool mute = false;               // --mute: the window plays no sound
};

// --server URL [--channel URL] [--ca FILE] as the settings they stand for,
// in the order they are applied (before every --set). Throws UsageError.
std::vector<std::string> ServerOverrides(const std::string& server, const std::string& channel, const std::string& ca);

// One line for the user, without the "appcradle: " prefix.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `args` leaves out the program name. --help anywhere wins over everything
// else. Throws UsageError.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const Environment& env);
// --data when none is given: $XDG_DATA_HOME/appcradle when that is an
// absolute path, else $HOME/.local/share/appcradle. Throws UsageError when
// neither is set.
std::string DefaultDataFolder(const Environment& env);
std::string HelpText();

}  // namespace app
