#pragma once
// The development server on loopback with the demo's newer content, in this
// process, as `make demo` starts it, and the shell's arguments for a demo run
// against it: what the tests and benchmarks of whole demo runs share.
#include <memory>
#include <string>
#include <vector>

#include "tools/devserver/dev_server.h"
#include "tools/devserver/dev_server_cli.h"

namespace testsupport {

// `source` is the source tree, `certs` a folder for the server's certificates.
// Null, with `error`, when the server cannot start.
inline std::unique_ptr<devtools::DevServer> StartDemoServer(const std::string& source, const std::string& certs,
                                                            bool keepRequests, std::string* error) {
  auto cl = devtools::ParseDevServerCommandLine(
      {"--settings", source + "/demo/package/settings.json", "--port", "0", "--content", source + "/demo/server/content",
       "--graphics", source + "/demo/server/graphics", "--fixtures", source + "/demo/server/fixtures.json",
       "--greetings", source + "/demo/server/greetings.json", "--certs", certs},
      error);
  if (!cl) return nullptr;
  cl->options.keepRequests = keepRequests;
  return devtools::DevServer::Start(cl->options, error);
}

// The demo package from an empty data folder `data`, the update accepted.
inline std::vector<std::string> DemoRunArgs(const std::string& source, const std::string& data,
                                            const devtools::DevServer& server) {
  return {"--package", source + "/demo/package", "--data",    data,
          "--update",  "accept",                  "--server",  server.url(),
          "--channel", server.channelUrl(),       "--ca",      server.caFile()};
}

}  // namespace testsupport
