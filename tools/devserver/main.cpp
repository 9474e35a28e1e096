// appcradle-devserver: see DevServerUsage() in dev_server_cli.cpp.
#include "tools/devserver/dev_server_cli.h"

int main(int argc, char** argv) { return devtools::RunDevServer(std::vector<std::string>(argv + 1, argv + argc)); }
