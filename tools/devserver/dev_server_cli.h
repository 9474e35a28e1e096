#pragma once
// The command line of appcradle-devserver, kept apart from main() so tests
// read it without starting a process.
#include <optional>
#include <string>
#include <vector>

#include "tools/devserver/dev_server.h"

namespace devtools {

struct DevServerCommandLine {
  DevServerOptions options;
  std::string readyFile;  // "": none
  bool quiet = false;     // no line per request on stderr
  bool help = false;
};

// Reads the arguments (without the program name), the settings file and the
// fixtures file. Nullopt and one line naming the bad argument on error.
std::optional<DevServerCommandLine> ParseDevServerCommandLine(const std::vector<std::string>& args, std::string* error);

const char* DevServerUsage();

// The whole program: serves until SIGINT or SIGTERM. Exit code.
int RunDevServer(const std::vector<std::string>& args);

}  // namespace devtools
