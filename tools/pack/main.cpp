// appcradle-pack: see PackUsage() in pack.cpp.
#include <iostream>

#include "tools/pack/pack.h"

int main(int argc, char** argv) {
  return packtool::RunPack(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
