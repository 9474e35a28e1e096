#pragma once
// A virtual X display for the window tests: Xvfb on a display number it
// picks itself (-displayfd), DISPLAY pointing at it while this lives, the
// server stopped at the end.
#include <sys/types.h>

#include <memory>
#include <string>

namespace testsupport {

class XvfbDisplay {
 public:
  // Null and `why` when Xvfb is not installed (`*missing` true) or does not start.
  static std::unique_ptr<XvfbDisplay> Start(int width, int height, std::string* why, bool* missing);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;
  const std::string& name() const { return name_; }

 private:
  XvfbDisplay() = default;
  pid_t pid_ = -1;
  std::string name_;
  std::string oldDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace testsupport
