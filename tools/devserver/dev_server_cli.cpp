#include "tools/devserver/dev_server_cli.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "engine/atomic_file.h"
#include "engine/device/settings.h"
#include "tools/devserver/greetings.h"

namespace devtools {
namespace {

// The result is always false, so a caller can report and leave in one statement; a null error just
// drops the text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// Takes the whole text or nothing: from_chars stops at the first character it can't use, so "80x"
// leaves end at the x and fails. A leading '+' or space is refused, "-5" is read, and a number too
// big for int fails through ec. Ranges are the caller's to check.
bool ParseInt(const std::string& text, int* out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseSeconds(const std::string& text, double* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod reports overflow through errno but never resets it, so a stale value would fail a good
  // number.
  errno = 0;
  *out = std::strtod(text.c_str(), &end);
  // strtod reads "inf" and "nan" without complaint, hence isfinite; the end check refuses trailing
  // text such as "5s".
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(*out) && *out >= 0 && *out <= 3600;
}

// "PATH=VALUE" with the path starting at "/".
bool SplitPathValue(const std::string& option, const std::string& text, std::string* path, std::string* value,
                    std::string* error) {
  // Splitting at the last '=' lets a path hold one itself: "/a=b=3" gives the path "/a=b" and the
  // value "3". An empty path or an empty value is refused.
  size_t eq = text.rfind('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 == text.size())
    return Fail(error, option + " takes PATH=VALUE, not '" + text + "'");
  *path = text.substr(0, eq);
  *value = text.substr(eq + 1);
  if ((*path)[0] != '/') return Fail(error, option + ": the path must start with '/' ('" + *path + "')");
  return true;
}

// A frame shown in the log: one line, and not too long to read.
std::string ClippedLine(std::string text) {
  constexpr size_t kMax = 160;
  if (text.size() > kMax) text = text.substr(0, kMax) + "...";
  // Line breaks inside a frame become spaces, so it can't spread over several log lines. The cast
  // matters where char is signed: bytes from 0x80 up would be negative there and be blanked too.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

bool WriteReadyFile(const std::string& path, const std::string& line, std::string* error) {
  engine::FileWriteError failure;
  if (engine::WriteFileAtomically(path, line + "\n", &failure)) return true;
  return Fail(error, "cannot write the ready file " + path + ": " + failure.reason);
}

}  // namespace

const char* DevServerUsage() {
  return "usage: appcradle-devserver --settings FILE [options]\n"
         "\n"
         "A development server on https://127.0.0.1 with its own CA: content versions,\n"
         "the API script of every server (answers from fixtures after checking the\n"
         "\"Tinaph\" signature), the pub/sub paths (subscribe, leave, publish; with the\n"
         "settings' pubnub keys), a channel (wss, on a second port) and a record of\n"
         "every request and channel frame. POST /admin/channel/push sends its body to\n"
         "every channel connection; POST /admin/chat/publish?channel=NAME publishes its\n"
         "body (JSON) on a chat channel.\n"
         "\n"
         "  --settings FILE        the application's settings.json (app.version and the salts)\n"
         "  --set SECTION.KEY=VAL  override one setting (repeatable)\n"
         "  --port N               port on 127.0.0.1 (default 0: any free port)\n"
         "  --content DIR          content versions: DIR/<version>/files.txt and files\n"
         "  --graphics DIR         images, data files and bundles under the graphics URL\n"
         "  --fixtures FILE        JSON: action -> answer; \"*\" answers unknown actions\n"
         "  --greetings FILE       JSON: {\"channel\": frame pushed after a login,\n"
         "                         \"chat\": JSON published on a chat channel's first\n"
         "                         handshake}, both optional\n"
         "  --pubsub-hold SECONDS  how long a subscribe waits for a message (default 20)\n"
         "  --seed N               the mini-games' outcomes (\"spin\", \"wheel\", \"strike\")\n"
         "                         repeat under the same N (default 1)\n"
         "  --record FILE          append one JSON line per request\n"
         "  --certs DIR            where to make the CA and certificate (default: a\n"
         "                         temporary folder removed at exit)\n"
         "  --ready-file FILE      write the ready line there once serving (removed at exit)\n"
         "  --delay PATH=SECONDS   wait before answering PATH (repeatable)\n"
         "  --drop PATH            close the connection without answering PATH\n"
         "  --status PATH=CODE     answer PATH with that HTTP status\n"
         "  --slow PATH=BYTES      send the body of PATH at about BYTES a second\n"
         "                         (a PATH ending in '*' matches every path it begins)\n"
         "  --keep-alive SECONDS   keep connections open that long (default 2; 0: off)\n"
         "  --quiet                no line per request on stderr\n"
         "  --help                 this text\n"
         "\n"
         "Once serving it prints to stdout one line:\n"
         "  ready port=PORT url=URL channel=WSS_URL ca=CA_FILE\n"
         "and serves until SIGINT or SIGTERM.\n";
}

std::optional<DevServerCommandLine> ParseDevServerCommandLine(const std::vector<std::string>& args,
                                                              std::string* error) {
  DevServerCommandLine cl;
  cl.options.keepAliveSeconds = 2;
  cl.options.keepRequests = false;  // a long run would only grow
  std::string settingsFile, fixturesFile, greetingsFile;
  std::vector<std::string> overrides;
  auto fail = [&](std::string text) -> std::optional<DevServerCommandLine> {
    Fail(error, std::move(text));
    return std::nullopt;
  };

  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    if (name.rfind("--", 0) == 0) {
      if (size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name = name.substr(0, eq);
        inlineValue = true;
      }
    } else {
      return fail("unexpected argument '" + name + "'");
    }
    auto takeValue = [&]() -> bool {
      if (inlineValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    static const char* const kOptions[] = {"--help",    "--quiet",       "--settings",   "--set",       "--port",
                                           "--content", "--graphics",    "--fixtures",   "--greetings", "--record",
                                           "--certs",   "--ready-file",  "--keep-alive", "--drop",      "--delay",
                                           "--status",  "--pubsub-hold", "--slow",
                                           "--seed"};
    if (std::find(std::begin(kOptions), std::end(kOptions), name) == std::end(kOptions))
      return fail("unknown option " + name);
    const bool flag = name == "--help" || name == "--quiet";
    if (flag && inlineValue) return fail(name + " takes no value");
    if (!flag && !takeValue()) return fail(name + " needs a value");

    if (name == "--help") {
      cl.help = true;
    } else if (name == "--quiet") {
      cl.quiet = true;
    } else if (name == "--settings") {
      settingsFile = value;
    } else if (name == "--set") {
      if (value.find('=') == std::string::npos) return fail("--set takes SECTION.KEY=VALUE, not '" + value + "'");
      overrides.push_back(value);
    } else if (name == "--port") {
      int port = -1;
      if (!ParseInt(value, &port) || port < 0 || port > 65535)
        return fail("--port takes a port number (0-65535), not '" + value + "'");
      cl.options.port = port;
    } else if (name == "--content") {
      cl.options.contentDir = value;
    } else if (name == "--graphics") {
      cl.options.graphicsDir = value;
    } else if (name == "--fixtures") {
      fixturesFile = value;
    } else if (name == "--greetings") {
      greetingsFile = value;
    } else if (name == "--pubsub-hold") {
      double seconds = 0;
      if (!ParseSeconds(value, &seconds) || seconds == 0)
        return fail("--pubsub-hold takes seconds (more than 0, at most 3600), not '" + value + "'");
      cl.options.pubsubHoldSeconds = seconds;
    } else if (name == "--seed") {
      uint64_t seed = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (ec != std::errc() || end != value.data() + value.size() || value.empty())
        return fail("--seed takes a whole number (0 or more), not '" + value + "'");
      cl.options.seed = seed;
    } else if (name == "--record") {
      cl.options.recordFile = value;
    } else if (name == "--certs") {
      cl.options.certFolder = value;
    } else if (name == "--ready-file") {
      cl.readyFile = value;
    } else if (name == "--keep-alive") {
      int seconds = -1;
      if (!ParseInt(value, &seconds) || seconds < 0 || seconds > 3600)
        return fail("--keep-alive takes whole seconds (0-3600), not '" + value + "'");
      cl.options.keepAliveSeconds = seconds;
    } else if (name == "--drop") {
      if (value.empty() || value[0] != '/') return fail("--drop: the path must start with '/' ('" + value + "')");
      cl.options.faults[value].drop = true;
    } else if (name == "--delay") {
      std::string path, text;
      if (!SplitPathValue(name, value, &path, &text, error)) return std::nullopt;
      double seconds = 0;
      if (!ParseSeconds(text, &seconds))
        return fail("--delay " + path + ": not a number of seconds (0-3600): '" + text + "'");
      cl.options.faults[path].delaySeconds = seconds;
    } else if (name == "--status") {
      std::string path, text;
      if (!SplitPathValue(name, value, &path, &text, error)) return std::nullopt;
      int code = 0;
      if (!ParseInt(text, &code) || code < 100 || code > 599)
        return fail("--status " + path + ": not an HTTP status (100-599): '" + text + "'");
      cl.options.faults[path].status = code;
    } else if (name == "--slow") {
      std::string path, text;
      if (!SplitPathValue(name, value, &path, &text, error)) return std::nullopt;
      int rate = 0;
      if (!ParseInt(text, &rate) || rate < 1)
        return fail("--slow " + path + ": not a number of bytes a second (at least 1): '" + text + "'");
      cl.options.faults[path].bytesPerSecond = rate;
    }
  }
  if (cl.help) return cl;
  if (settingsFile.empty()) return fail("--settings FILE is required (the signature check needs the salts)");

  try {
    engine::Settings settings = engine::Settings::LoadFile(settingsFile);
    settings.ApplyOverrides(overrides);
    cl.options.signing = SigningFromSettings(settings);
    cl.options.secrets = SecretsFromSettings(settings);
    cl.options.pubsub = PubSubKeysFromSettings(settings);
  } catch (const engine::SettingsError& e) {
    return fail(e.what());
  }
  if (!fixturesFile.empty()) {
    auto fixtures = Fixtures::Load(fixturesFile, error);
    if (!fixtures) return std::nullopt;
    cl.options.fixtures = std::move(*fixtures);
  }
  if (!greetingsFile.empty()) {
    auto greetings = LoadGreetings(greetingsFile, error);
    if (!greetings) return std::nullopt;
    cl.options.channelGreeting = std::move(greetings->channel);
    cl.options.chatGreeting = std::move(greetings->chat);
  }
  return cl;
}

// Exit codes: 0 after --help or a signalled stop, 1 when the server or its ready file fails, 2 for
// a bad command line or input file.
int RunDevServer(const std::vector<std::string>& args) {
  std::string error;
  auto cl = ParseDevServerCommandLine(args, &error);
  if (!cl) {
    std::cerr << "appcradle-devserver: " << error << " (see --help)\n";
    return 2;
  }
  if (cl->help) {
    std::cout << DevServerUsage();
    return 0;
  }

  // The signals are taken by sigwait below; every server thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Must come before DevServer::Start. A thread started with these signals unblocked could receive
  // one, and its default action would end the process without Stop() or the removal of the ready
  // file.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a connection or pipe the other side has closed then fails with an error instead of
  // killing the process.
  signal(SIGPIPE, SIG_IGN);

  // Static, so the callback can use it without a capture; it keeps lines written by several server
  // threads from mixing.
  static std::mutex logMutex;
  if (!cl->quiet) {
    cl->options.onRequest = [](const RecordedRequest& r) {
      std::lock_guard lock(logMutex);
      std::cerr << "appcradle-devserver: " << r.method << " " << r.path << (r.query.empty() ? "" : "?") << r.query;
      if (r.method == "WS") {
        std::cerr << " frame " << ClippedLine(r.body) << "\n";
      } else {
        std::cerr << (r.action.empty() ? "" : " action=" + r.action) << " -> "
                  << (r.dropped ? std::string("dropped") : std::to_string(r.status)) << "\n";
      }
    };
  }
  // Only options is moved from; readyFile is still needed below.
  auto server = DevServer::Start(std::move(cl->options), &error);
  if (!server) {
    std::cerr << "appcradle-devserver: " << error << "\n";
    return 1;
  }
  {
    std::lock_guard lock(logMutex);
    std::cerr << "appcradle-devserver: listening on " << server->url() << "\n"
              << "appcradle-devserver: channel on " << server->channelUrl() << "\n"
              << "appcradle-devserver: CA certificate " << server->caFile() << "\n";
  }
  // The file first: whoever saw the line may read the file at once.
  if (!cl->readyFile.empty() && !WriteReadyFile(cl->readyFile, server->ReadyLine(), &error)) {
    // Returning destroys the server, which stops it, and no ready line has reached stdout.
    std::cerr << "appcradle-devserver: " << error << "\n";
    return 1;
  }
  // endl flushes: stdout into a pipe is buffered, and the waiting script would otherwise see
  // nothing while the server runs.
  std::cout << server->ReadyLine() << std::endl;

  int signal = 0;
  // A signal that came during start-up has stayed pending because of the mask, so it is taken here
  // at once and not lost.
  sigwait(&stopSignals, &signal);
  server->Stop();
  if (!cl->readyFile.empty()) std::remove(cl->readyFile.c_str());
  // No lock needed: Stop() has waited for the server threads, so none is left to log.
  std::cerr << "appcradle-devserver: stopped (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ")\n";
  return 0;
}

}  // namespace devtools
