/*
 * Turns arguments and a snapshot of the environment into a CommandLine, or throws a UsageError
 * with one line for the user. ParseCommandLine first looks for the options that replace a run,
 * then walks the arguments once, checking each value as it is read, and fills in what depends on
 * other options or on the environment after the loop. The server options are kept aside during the
 * walk and become ordinary settings overrides through ServerOverrides, placed ahead of the user's
 * own. Only FromProcess reads the real process, so the rest gives the same result for the same
 * input.
 */
#include "app/command_line.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>

#include "engine/assets/package.h"

namespace app {

namespace {

// Makes an empty value visible in a message, as "" in quotes.
std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Accepts a whole decimal number from 0 to the int64_t maximum. from_chars skips no blanks and
// takes no plus sign, so " 5" and "+5" are refused.
std::optional<int64_t> ParseCount(const std::string& s) {
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Parsing stops at the first character that does not fit, so the end has to be compared: "12x"
  // gives 12 but leaves "x" and is refused. A number too large sets ec.
  if (ec != std::errc() || end != s.data() + s.size() || v < 0) return std::nullopt;
  return v;
}

// Takes decimals and exponents, so "0.5" and "1e3" both pass, independent of the locale.
std::optional<double> ParseSeconds(const std::string& s) {
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also understands "inf" and "nan", which isfinite turns away. Zero is refused as
  // well, unlike in ParseCount.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v) || v <= 0) return std::nullopt;
  return v;
}

// "https://host:port" (a path allowed), without a trailing "/".
std::string ServerBase(const std::string& option, std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  const size_t scheme = url.find("://");
  const std::string name = scheme == std::string::npos ? "" : url.substr(0, scheme);
  // Without a separator the name is empty and the first test already fails, so scheme + 3 is not
  // evaluated with npos, where it would wrap round to 2. Blanks, "?" and "#" are refused because
  // callers append paths to the result.
  if ((name != "https" && name != "http" && name != "wss" && name != "ws") || scheme + 3 >= url.size() ||
      url.find_first_of(" \t\r\n?#") != std::string::npos)
    throw UsageError(option + ": " + Quoted(url) + " is not a server address such as https://127.0.0.1:8443");
  return url;
}

}  // namespace

// The order of the result matters, because later settings replace earlier ones: the server's
// values first, then the channel, then the CA file. An empty argument adds nothing, so three empty
// strings give an empty list.
std::vector<std::string> ServerOverrides(const std::string& server, const std::string& channel, const std::string& ca) {
  std::vector<std::string> sets;
  if (!server.empty()) {
    const std::string base = ServerBase("--server", server);
    // ServerBase also lets http and the WebSocket schemes through, so each caller narrows the
    // choice to what it can use.
    if (base.rfind("https://", 0) != 0)
      throw UsageError("--server: " + Quoted(base) + " is not an https address (content is fetched over https only)");
    const std::string authority = base.substr(std::string("https://").size());
    const std::string host = authority.substr(0, authority.find('/'));
    sets = {"servers.prod_url=" + base + "/vesperhold", "servers.dev_server_url=" + base, "servers.content_url=" + base,
            "channel.address=wss://" + host + "/acc", "pubnub.origin=" + host};
  }
  if (!channel.empty()) {
    const std::string address = ServerBase("--channel", channel);
    if (address.rfind("wss://", 0) != 0 && address.rfind("ws://", 0) != 0)
      throw UsageError("--channel: " + Quoted(address) + " is not a WebSocket address (wss://HOST:PORT/PATH)");
    // Appended after the address derived from the server, so that with both options given this one
    // takes effect.
    sets.push_back("channel.address=" + address);
  }
  if (!ca.empty()) sets.push_back("tls.ca_file=" + ca);
  return sets;
}

// The names are the words --update accepts, so the two have to change together. A value outside
// the enum reads as "ask".
const char* UpdateModeName(UpdateMode mode) {
  switch (mode) {
    case UpdateMode::Accept: return "accept";
    case UpdateMode::Skip: return "skip";
    case UpdateMode::Ask: return "ask";
  }
  return "ask";
}

Environment Environment::FromProcess() {
  Environment env;
  // getenv returns null for an unset variable, and a std::string must not be assigned null; the
  // field then keeps its empty default. A variable set to nothing looks the same as an unset one.
  if (const char* v = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = v;
  if (const char* v = std::getenv("HOME")) env.home = v;
  env.stdinIsTerminal = ::isatty(STDIN_FILENO) == 1;
  env.stderrIsTerminal = ::isatty(STDERR_FILENO) == 1;
  return env;
}

// With XDG_DATA_HOME set to "data" and HOME to "/home/u", the first test fails on the missing
// slash and the result is "/home/u/.local/share/appcradle". The folder is only named here;
// RunParsed creates it.
std::string DefaultDataFolder(const Environment& env) {
  // A relative XDG_DATA_HOME is invalid and ignored.
  if (!env.xdgDataHome.empty() && env.xdgDataHome.front() == '/') return env.xdgDataHome + "/appcradle";
  if (!env.home.empty()) return env.home + "/.local/share/appcradle";
  throw UsageError("no --data given and neither XDG_DATA_HOME nor HOME is set");
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, const Environment& env) {
  CommandLine cl;
  // A pass of its own, so that help is shown even when other arguments are wrong or --package is
  // missing. It does not look at positions, so "--data -h" also asks for help.
  for (auto& a : args)
    if (a == "--help" || a == "-h") {
      cl.help = true;
      return cl;
    }
  // Needs no package: the reference is of the shell itself.
  if (args.size() == 1 && args[0] == "--lua-api") {
    cl.luaApi = true;
    return cl;
  }

  // Kept apart from the values because the values cannot tell: cl.update starts as Ask, which
  // looks the same as a typed "--update ask".
  bool updateGiven = false, dataGiven = false;
  std::string server, channel, ca;
  std::set<std::string> seen;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A single dash is not enough to be an option, so "-x" is reported as an unexpected argument,
    // as is a stray word after a flag, such as the 1 in "--fast 1".
    if (arg.rfind("--", 0) != 0) throw UsageError("unexpected argument " + Quoted(arg) + " (see --help)");
    std::string name = arg;
    std::optional<std::string> inlineValue;
    // Splits at the first "=" only, so "--set=a.b=c" gives the name --set and the value "a.b=c".
    if (auto eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    // Has to be called in the branch of each option without a value; otherwise "--fast=no" would
    // quietly turn it on.
    auto flag = [&] {
      if (inlineValue) throw UsageError(name + " takes no value");
    };
    // Takes the text after "=" or else the next argument, and in the second case moves i on so the
    // loop does not read it again. Call it once per option, since a second call could consume
    // another argument.
    auto value = [&]() -> std::string {
      std::string v;
      if (inlineValue) v = *inlineValue;
      else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) v = args[++i];
      // Also catches "--ca=", so an empty string in the variables filled here can mean that the
      // option was not given.
      if (v.empty()) throw UsageError(name + " needs a value");
      return v;
    };
    // Compares names without their values, so "--data=x --data y" counts as twice. Only --set may
    // repeat.
    if (name != "--set" && !seen.insert(name).second) throw UsageError(name + " given twice");

    if (name == "--package") {
      cl.package = value();
    } else if (name == "--data") {
      cl.data = value();
      dataGiven = true;
    } else if (name == "--settings") {
      cl.settingsFile = value();
    } else if (name == "--set") {
      cl.overrides.push_back(value());
    } else if (name == "--frames") {
      const std::string v = value();
      auto n = ParseCount(v);
      // Zero is a valid limit. Negatives are refused, which keeps -1 free as the mark for no
      // limit.
      if (!n) throw UsageError("--frames: " + Quoted(v) + " is not a whole number of frames (0 or more)");
      cl.frames = *n;
    } else if (name == "--seconds") {
      const std::string v = value();
      auto s = ParseSeconds(v);
      if (!s) throw UsageError("--seconds: " + Quoted(v) + " is not a number of seconds above 0");
      cl.seconds = *s;
    } else if (name == "--fast") {
      flag();
      cl.fast = true;
    } else if (name == "--seed") {
      const std::string v = value();
      uint64_t n = 0;
      // Parsed as unsigned over the full 64 bits, which ParseCount could not hold. from_chars
      // takes no minus sign for unsigned types, so "-1" is an error and does not wrap round.
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (ec != std::errc() || end != v.data() + v.size())
        throw UsageError("--seed: " + Quoted(v) + " is not a whole number from 0 to 18446744073709551615");
      cl.seed = n;
    } else if (name == "--update") {
      const std::string v = value();
      if (v == "accept") cl.update = UpdateMode::Accept;
      else if (v == "skip") cl.update = UpdateMode::Skip;
      else if (v == "ask") cl.update = UpdateMode::Ask;
      else throw UsageError("--update: " + Quoted(v) + " is not one of accept, skip, ask");
      updateGiven = true;
    } else if (name == "--scene") {
      const std::string v = value();
      // Checks the complete entry name, built the same way as RunParsed builds it for the lookup.
      // Whether the scene exists is found out later, once the package is open.
      if (!engine::Package::IsValidEntryName("scenes/" + v + ".json"))
        throw UsageError("--scene: " + Quoted(v) + " is not a scene name");
      cl.scene = v;
    } else if (name == "--print-settings") {
      flag();
      cl.printSettings = true;
    } else if (name == "--snapshot") {
      cl.snapshot = value();
    } else if (name == "--audio-out") {
      cl.audioOut = value();
    } else if (name == "--fail-on-script-error") {
      flag();
      cl.failOnScriptError = true;
    } else if (name == "--script") {
      cl.script = value();
    } else if (name == "--lua-api") {
      throw UsageError("--lua-api is given alone");
    } else if (name == "--reextract") {
      flag();
      cl.reextract = true;
    } else if (name == "--window") {
      flag();
      cl.window = true;
    } else if (name == "--mute") {
      flag();
      cl.mute = true;
    } else if (name == "--fps") {
      const std::string v = value();
      auto n = ParseCount(v);
      // The range check makes the narrowing to int below lossless, and its lower bound keeps 0
      // free to mean that no rate was given.
      if (!n || *n < 1 || *n > 1000) throw UsageError("--fps: " + Quoted(v) + " is not a frame rate from 1 to 1000");
      cl.fps = static_cast<int>(*n);
    } else if (name == "--server") {
      // Only stored here, because the settings made from these three depend on one another's order
      // and not on the order typed.
      server = value();
    } else if (name == "--channel") {
      channel = value();
    } else if (name == "--ca") {
      ca = value();
    } else {
      throw UsageError("unknown option " + Quoted(name) + " (see --help)");
    }
  }

  // Checked after the loop, so a mistake in any single option is reported before a missing
  // package.
  if (cl.package.empty()) throw UsageError("--package PACKAGE is required (see --help)");
  // An explicit --set wins over what --server stands for.
  std::vector<std::string> sets = ServerOverrides(server, channel, ca);
  // The user's overrides go behind the derived ones. With --server and "--set channel.address=X",
  // the list holds the derived address first and X later, wherever the two stood on the command
  // line.
  sets.insert(sets.end(), cl.overrides.begin(), cl.overrides.end());
  cl.overrides = std::move(sets);
  // Asked for only when needed, since it throws without a usable environment; with --data given, a
  // run works even when HOME is unset.
  if (!dataGiven) cl.data = DefaultDataFolder(env);
  // With no terminal on standard input nobody could answer the prompt, so the update is accepted
  // instead of leaving an unattended run waiting.
  if (!updateGiven) cl.update = env.stdinIsTerminal ? UpdateMode::Ask : UpdateMode::Accept;
  return cl;
}

// Run prints this text as it stands, so it has to be kept in step by hand with the option names in
// ParseCommandLine, the defaults in CommandLine, the exit codes and the 5 ms of kFastFrameIoWait.
std::string HelpText() {
  // A raw string: line breaks and quotes are printed as written, and the literal ends at the first
  // closing parenthesis followed directly by a double quote, so the text must not contain that
  // pair.
  return R"(Usage: appcradle --package PACKAGE [options]

Runs an application package headless: opens the package, loads its settings,
loads the start-up scene and runs frames until the scripts call
Application.Quit(), a limit is reached, or SIGINT/SIGTERM arrives.

Options:
  --package PACKAGE   the application package: a folder or a zip archive
                      holding settings.json, assets/, Resources/ and scenes/
                      (required)
  --data DIR          the persistent data folder (default:
                      $XDG_DATA_HOME/appcradle, or ~/.local/share/appcradle).
                      The game's own folder is DIR/appcradle/: the extracted
                      and updated content, the download cache (Cache/),
                      script snapshots and the client identifier; the
                      preferences are DIR/playerprefs.json. The run logs the
                      folder it uses once at start
  --settings FILE     read the settings from FILE instead of the package's
                      settings.json
  --set SECTION.KEY=VALUE
                      override one setting (repeatable, applied in order).
                      VALUE takes the kind of the setting it replaces: text,
                      a number, true/false, or a JSON list/object. A new key
                      takes VALUE as JSON when it parses, as text otherwise;
                      quote it ('"1.0"') to force text.
  --server URL        the game's server, as the development server serves
                      it: the API at URL/vesperhold, content at URL, the
                      channel at wss://HOST:PORT/acc and chat at HOST:PORT
                      (servers.prod_url, servers.dev_server_url,
                      servers.content_url, channel.address, pubnub.origin;
                      a --set of one of these wins)
  --channel URL       the WebSocket channel when it listens elsewhere
                      (channel.address; appcradle-devserver prints it)
  --ca FILE           also trust the CA certificate in FILE (tls.ca_file)
  --reextract         copy the package's content into the data folder
                      again, as after a new version: content is extracted
                      once per version, so edits to a package's scripts
                      reach a data folder only this way
  --frames N          stop after N frames
  --seconds S         stop after S seconds of real time
                      (with both limits, the first one reached stops the run)
  --fast              run frames back to back without pacing to the target
                      frame rate, on a frame clock: each frame moves engine
                      time on by exactly one target frame, so a run plays
                      frame for frame as a paced one would. Network
                      time-outs, stalled downloads and --seconds keep real
                      time. While a request, a download, a channel
                      connection or the answer to a channel message is on
                      its way, a frame waits for it up to 5 ms instead of
                      spinning
  --seed N            seed the engine's one random source with N (0 to
                      2^64-1): what the engine, the shell and Lua's
                      math.random draw then repeats from run to run
                      (default: taken from the time; the run logs it)
  --update MODE       the content update prompt: accept, skip, or ask on the
                      terminal (default: ask when standard input is a
                      terminal, accept otherwise)
  --scene NAME        the start-up scene, scenes/NAME.json in the package
                      (default: VesperholdScene)
  --snapshot FILE     when the run ends, draw what the screen shows and write
                      it to FILE as a PNG (folders made as needed)
  --audio-out FILE    write what the run sounds like, from its first frame
                      to its last, to FILE as a WAV (48 kHz, 16-bit
                      stereo): the background sound and the effects the
                      scripts play, mixed on the engine's clock, so a --fast
                      run sounds as a paced one would (folders made as
                      needed)
  --window            show the run in a desktop window (window.open): the
                      screen scaled to fit the desktop, letterboxed; the
                      mouse is the first finger, the wheel scrolls, keys and
                      typed text reach the game, Ctrl-drag pinches; closing
                      the window quits. The sound plays on the default audio
                      device. --snapshot then reads the window's picture.
                      Without a display this is a start-up error
  --fps N             pace the window to N frames a second instead of the
                      display (window.fps)
  --mute              the window plays no sound (window.mute)
  --print-settings    print the effective settings (secrets masked) and exit
  --fail-on-script-error
                      script errors are logged and the run goes on, as
                      always; with this flag the exit status is then 1, so
                      a CI of game scripts can rely on it
  --script FILE       run the Lua automation script FILE beside the game's
                      scripts, in their Lua state, from the first frame after
                      the game's start-up finished (Game.OnInitOK ran). Its
                      Automation actions (Click, LongPress, Drag, Pinch,
                      Scroll, Type, WaitSeconds, WaitFrames, WaitUntil, Find,
                      FindByText) inject real input and wait across frames;
                      ScreenPoint(target) gives a target's screen position.
                      When the script returns, the run ends; an error in it
                      (a failed assert among them) ends the run with exit
                      status 1 and one line "script FILE:LINE: message", and
                      so does a run that ends (a limit, Application.Quit(),
                      a signal) before the script finished
  --lua-api           print the reference of every class, property, method,
                      enum and global function scripts can use (Markdown,
                      docs/lua-api.md) and exit; given alone
  --help, -h          show this help and exit

Exit status: 0 after a clean run; 2 on a bad command line or a start-up
error: bad settings, a start-up scene that does not load, a failure of the
start-up (content check and update) before the scripts run; 1 when the run
fails (with --fail-on-script-error also when a script error was logged;
with --snapshot or --audio-out also when the picture or the sound cannot be
written).
Each is one line on standard error.

SIGINT, SIGTERM and the --seconds limit stop the run even while a script
never returns: the script is interrupted and the shell shuts down as usual;
a loop the JIT compiled cannot be interrupted, so five seconds after the
stop one line is logged and the exit status is 1.
)";
}

}  // namespace app
