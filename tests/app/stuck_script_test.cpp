// The real appcradle binary on a tiny package whose Main() never returns:
// --seconds, SIGTERM and SIGINT still end the run. A loop the interpreter
// runs is interrupted and the shell shuts down as usual; a loop the JIT
// compiled runs no hooks, so the watchdog logs one line and exits non-zero.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "app_test_settings.h"
#include "shell/common/util.h"
#include "support/test_player.h"

extern char** environ;

namespace {

using apptest::kSettings;

const char* kScene = R"({"objects": [{"name": "Main", "components": [{"type": "Main"}]}, {"name": "GameManager"}]})";

struct Outcome {
  int status = -1;  // exit status, or -1 when killed by a signal
  std::string log;
};

class StuckScriptTest : public ::testing::Test {
 protected:
  // A package whose packaged Main.lua is `main`; the content server is a
  // closed port, so the scripts start right after the failed update check.
  void WriteMain(const std::string& main) {
    root.Write("package/settings.json", kSettings);
    root.Write("package/scenes/VesperholdScene.json", kScene);
    root.Write("package/assets/lua/64/Main.lua", main);
    root.Write("package/assets/files.txt", "lua/64/Main.lua|" + shell::Util::md5(main) + "\n");
  }

  // Runs the binary; `signal` is sent once the script says it is stuck.
  Outcome Run(std::vector<std::string> extra, int signal = 0) {
    std::vector<std::string> args = {
        APPCRADLE_BINARY, "--package", root.str() + "/package", "--data", root.str() + "/data", "--update", "skip"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    Outcome out;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      close(pipeFds[0]);
      return out;
    }
    bool signalled = signal == 0;
    for (;;) {
      // A safety net only: the run ends by itself well before it.
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 30000) <= 0) {
        ADD_FAILURE() << "the run did not end; killing it";
        kill(pid, SIGKILL);
        break;
      }
      char buf[4096];
      const ssize_t n = read(pipeFds[0], buf, sizeof buf);
      if (n <= 0) break;
      out.log.append(buf, static_cast<size_t>(n));
      if (!signalled && out.log.find("[info] stuck now\n") != std::string::npos) {
        kill(pid, signal);
        signalled = true;
      }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_TRUE(signalled) << out.log;
    return out;
  }

  testsupport::TempDir root;
};

const char* kInterpretedLoop = "function Main() print('stuck now') jit.off() while true do end end";
const char* kCompiledLoop = "function Main() print('stuck now') jit.on() while true do end end";

TEST_F(StuckScriptTest, AnInterpretedLoopIsInterruptedAndTheShellShutsDownCleanly) {
  WriteMain(kInterpretedLoop);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      // Long enough for a start-up on a loaded machine to reach the loop first.
      {"--seconds", {"--seconds", "3"}, 0},
      {"SIGTERM", {}, SIGTERM},
      {"SIGINT", {}, SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(c.args, c.signal);
    EXPECT_EQ(out.status, 0) << out.log;
    EXPECT_NE(out.log.find(std::string(": script interrupted: the run is stopping\nstack traceback:")),
              std::string::npos)
        << out.log;
    EXPECT_NE(out.log.find("[info] ~GameManager was destroyed\n"), std::string::npos) << out.log;
    EXPECT_EQ(out.log.find("did not return"), std::string::npos) << out.log;
  }
}

TEST_F(StuckScriptTest, ALoopTheJitCompiledEndsTheProcessAfterTheGracePeriod) {
  WriteMain(kCompiledLoop);
  const Outcome out = Run({"--seconds", "3"});  // the loop is reached well before the limit
  EXPECT_EQ(out.status, 1) << out.log;
  EXPECT_NE(out.log.find("[error] A Lua script did not return within 5 s of the stop (a loop the JIT compiled "
                         "cannot be interrupted); exiting\n"),
            std::string::npos)
      << out.log;
  EXPECT_EQ(out.log.find("~GameManager was destroyed"), std::string::npos) << out.log;
}

}  // namespace
