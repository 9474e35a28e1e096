#pragma once
// A duration in log lines: whole seconds without a fraction ("30"), others
// with two decimals ("0.25").
#include <cmath>
#include <cstdio>
#include <string>

namespace shell {

inline std::string SecondsText(float seconds) {
  if (seconds == std::floor(seconds)) return std::to_string(static_cast<long long>(seconds));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  return buf;
}

}  // namespace shell
