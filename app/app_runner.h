#pragma once
// The whole run of `appcradle`, apart from the process: main() only hands
// over its arguments, environment and streams.
//
// Start-up: open the package, load and override the settings, make the data
// and cache folders, configure the platform profile and the preference
// store, trust tls.ca_file, make the package current, create the Player on
// the real clock and load the start-up scene. Then frames run until
// Application.Quit(), a limit, or SIGINT/SIGTERM; the Player shuts down and
// the preferences are saved.
#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace app {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;   // the run itself failed
constexpr int kExitStartup = 2;  // bad command line or start-up error

// Messages for the user go to `err` as "appcradle: ..." lines.
int Run(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err);
// For main(): the process's arguments, environment and standard streams.
int Main(int argc, char** argv);

}  // namespace app
