/*
 * Runs Xvfb as a child process, learns through a pipe which display number it picked, and points
 * DISPLAY at it. The number's arrival is also the sign that the server is ready, so a display
 * handed out by Start can be connected to at once. Destroying that display puts the earlier
 * DISPLAY back, then stops the child and waits for it, so no zombie process stays behind.
 */
#include "xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

namespace testsupport {
namespace {

std::string FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty PATH entry stands for the current folder.
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace

std::unique_ptr<XvfbDisplay> XvfbDisplay::Start(int width, int height, std::string* why, bool* missing) {
  *missing = false;
  const std::string xvfb = FindOnPath("Xvfb");
  if (xvfb.empty()) {
    *missing = true;
    *why = "Xvfb is not installed (scripts/install-deps installs it)";
    return nullptr;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    *why = "no pipe for Xvfb";
    return nullptr;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // The write end stays open across exec, so Xvfb can be told its number.
  const std::string fd = std::to_string(fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2), dup2(null, 1);
    execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    // _exit, not exit: the child must not run the test process's exit handlers or flush its copied
    // output buffers.
    _exit(127);
  }
  // With the parent's copy closed, read sees the end of the pipe as soon as Xvfb dies.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    *why = "cannot start Xvfb";
    return nullptr;
  }
  std::unique_ptr<XvfbDisplay> display(new XvfbDisplay());
  display->pid_ = pid;
  // Xvfb writes its display number once it accepts connections.
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  // Each byte may take up to ten seconds; "99" and a line break give ":99".
  while (poll(&wait, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    *why = "Xvfb did not start";
    return nullptr;
  }
  display->name_ = ":" + number;
  if (const char* old = std::getenv("DISPLAY")) display->hadDisplay_ = true, display->oldDisplay_ = old;
  setenv("DISPLAY", display->name_.c_str(), 1);
  return display;
}

XvfbDisplay::~XvfbDisplay() {
  if (hadDisplay_) setenv("DISPLAY", oldDisplay_.c_str(), 1);
  else unsetenv("DISPLAY");
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
}

}  // namespace testsupport
