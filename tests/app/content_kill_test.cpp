// The real binary killed (SIGKILL, by its process id) at many moments of a
// content update against the development server: after every kill the
// content is the whole old set with the old "files.txt" or the whole new set
// with the new one (a kill during the replacement is completed by the next
// start, before any script runs), temporary files do not pile up, and a run
// without a kill finishes the update to the server's list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app_test_settings.h"
#include "shell/common/util.h"
#include "support/test_player.h"
#include "tools/devserver/dev_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // name -> bytes
using Clock = std::chrono::steady_clock;

const std::string kSource = APPCRADLE_SOURCE_DIR;
constexpr const char* kVersion = "1.2.3";  // app.version of the test settings
constexpr size_t kBundleBytes = 256 * 1024;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ListOf(const Files& files) {
  std::string list;
  for (const auto& [name, bytes] : files) list += name + "|" + shell::Util::md5(bytes) + "\n";
  return list;
}

// When a run is killed: once the server has seen `requests` requests of the
// run, after `delayMs` more, or once a temporary file in the data folder
// holds `partBytes`.
struct KillPoint {
  size_t requests = 1;
  int delayMs = 0;
  uintmax_t partBytes = 0;
};

struct RunOutcome {
  bool killed = false;
  int status = -1;
  std::string log;
};

class ContentKillTest : public ::testing::Test {
 protected:
  ContentKillTest() {
    std::mt19937 rng(20261223);
    auto filler = [&](size_t n) {
      std::string s(n, '\0');
      for (char& c : s) c = static_cast<char>('a' + rng() % 26);
      return s;
    };
    old["lua/64/Main.lua"] = "function Main() Application.Quit() end\n";
    old["lua/64/Logic/Game.lua"] = "Game = {} function Game.OnInitOK() end\n";
    old["lua/64/Logic/WebRequest.lua"] =
        "WebRequest = {} function WebRequest.Start() end function WebRequest.Unload() end\n";
    for (int i = 0; i < 20; ++i)
      old["lua/64/gen/part" + std::to_string(i) + ".lua"] = "-- " + filler(200 + rng() % 2000) + "\n";
    for (int i = 0; i < 3; ++i) old["bundles/big" + std::to_string(i) + ".unity3d"] = filler(kBundleBytes);

    newer = old;
    newer["lua/64/Main.lua"] = "function Main() print('new content') Application.Quit() end\n";
    for (auto& [name, bytes] : newer)
      if (name != "lua/64/gen/part3.lua" && name != "lua/64/Logic/Game.lua") bytes = filler(bytes.size() / 2 + 10);
    newer["lua/64/Main.lua"] = "function Main() print('new content') Application.Quit() end\n";
    newer["lua/64/gen/added.lua"] = "-- added\n";
    newer["bundles/added.unity3d"] = filler(kBundleBytes);

    root.Write("package/settings.json", apptest::kSettings);
    for (const char* name :
         {"Resources/VHResourcesLoading.prefab", "Resources/VHUpdateAskPopup.prefab", "scenes/VesperholdScene.json"})
      root.Write(std::string("package/") + name, ReadFile(kSource + "/demo/package/" + name));
    for (const auto& [name, bytes] : old) root.Write("package/assets/" + name, bytes);
    root.Write("package/assets/files.txt", ListOf(old));
    for (const auto& [name, bytes] : newer) root.Write(std::string("server/") + kVersion + "/" + name, bytes);
    root.Write(std::string("server/") + kVersion + "/files.txt", ListOf(newer));

    devtools::DevServerOptions options;
    options.contentDir = root.str() + "/server";
    devtools::Fault slow;
    slow.bytesPerSecond = 1.5e6;  // a bundle takes about a sixth of a second
    options.faults[std::string("/graphics/unityasset/android/") + kVersion + "/bundles/*"] = slow;
    std::string error;
    server = devtools::DevServer::Start(std::move(options), &error);
    if (!server) ADD_FAILURE() << error;
  }

  std::string Data() const { return root.str() + "/data"; }
  std::string Content() const { return Data() + "/appcradle/"; }

  // Runs the binary; kills it at `point` unless it ends first.
  RunOutcome Run(const std::string& update, const KillPoint* point) {
    std::vector<std::string> args = {APPCRADLE_BINARY,
                                     "--package",
                                     root.str() + "/package",
                                     "--data",
                                     Data(),
                                     "--update",
                                     update,
                                     "--fast",
                                     "--seconds",
                                     "30",
                                     "--set",
                                     "servers.content_url=" + server->url(),
                                     "--set",
                                     "tls.ca_file=" + server->caFile()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    RunOutcome out;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe";
      return out;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const size_t before = server->requests().size();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      close(pipeFds[0]);
      return out;
    }
    // A safety net only: every run ends or is killed long before it.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::optional<Clock::time_point> reached;
    bool open = true;
    while (open) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 1) > 0) {
        char buf[4096];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) open = false;
        else out.log.append(buf, static_cast<size_t>(n));
      }
      if (Clock::now() > deadline) {
        ADD_FAILURE() << "the run did not end; killing it\n" << out.log;
        kill(pid, SIGKILL);
        break;
      }
      if (!point || out.killed || !open) continue;
      if (!reached && server->requests().size() - before >= point->requests) reached = Clock::now();
      if (!reached) continue;
      const bool due = point->partBytes > 0 ? LargestTemporaryFile() >= point->partBytes
                                            : Clock::now() - *reached >= std::chrono::milliseconds(point->delayMs);
      if (due) {
        kill(pid, SIGKILL);
        out.killed = true;
      }
    }
    if (open) {
      // Drain what is left until the killed process's end closes the pipe.
      char buf[4096];
      while (read(pipeFds[0], buf, sizeof buf) > 0) {
      }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.killed = out.killed && WIFSIGNALED(status);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  }

  std::vector<fs::path> TemporaryFiles() const {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(Content(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().filename().string().find(".part-") != std::string::npos) found.push_back(it->path());
    return found;
  }
  uintmax_t LargestTemporaryFile() const {
    uintmax_t largest = 0;
    for (const auto& path : TemporaryFiles()) {
      std::error_code ec;
      const uintmax_t size = fs::file_size(path, ec);
      if (!ec) largest = std::max(largest, size);
    }
    return largest;
  }
  std::string ReadContent(const std::string& name) const { return ReadFile(Content() + name); }

  // The content is one whole set: every file of the old list with its old
  // bytes (and no file only the new list has), or every file of the new
  // list with its new bytes; "files.txt" says which. A replacement a kill
  // interrupted is completed by the next start, which runs here.
  void ExpectWholeSet() {
    if (fs::exists(Content() + "files.journal")) {
      const RunOutcome completing = Run("skip", nullptr);
      EXPECT_EQ(completing.status, 0) << completing.log;
      EXPECT_NE(completing.log.find("completing the replacement"), std::string::npos) << completing.log;
      EXPECT_FALSE(fs::exists(Content() + "files.journal"));
    }
    const std::string list = ReadContent("files.txt");
    const bool isNew = list == ListOf(newer);
    ASSERT_TRUE(isNew || list == ListOf(old)) << "files.txt:\n" << list;
    const Files& set = isNew ? newer : old;
    const Files& other = isNew ? old : newer;
    for (const auto& [name, bytes] : set)
      EXPECT_EQ(shell::Util::md5file(Content() + name), shell::Util::md5(bytes))
          << name << " is not its " << (isNew ? "new" : "old") << " version";
    for (const auto& [name, bytes] : other) {
      if (set.count(name)) continue;
      EXPECT_FALSE(fs::exists(Content() + name)) << name << " belongs to the other set";
    }
  }

  // Every content file is its old or its new version, never a part, and
  // the lists are whole.
  void ExpectConsistent() const {
    std::set<std::string> names;
    for (const auto& [name, bytes] : old) names.insert(name);
    for (const auto& [name, bytes] : newer) names.insert(name);
    for (const std::string& name : names) {
      const std::string path = Content() + name;
      const auto o = old.find(name);
      const auto n = newer.find(name);
      if (!fs::exists(path)) {
        EXPECT_EQ(o, old.end()) << name << " was lost";
        continue;
      }
      const std::string md5 = shell::Util::md5file(path);
      const bool whole = (o != old.end() && md5 == shell::Util::md5(o->second)) ||
                         (n != newer.end() && md5 == shell::Util::md5(n->second));
      EXPECT_TRUE(whole) << name << " is neither its old nor its new version (" << fs::file_size(path) << " bytes)";
    }
    const std::string list = ReadContent("files.txt");
    EXPECT_TRUE(list == ListOf(old) || list == ListOf(newer)) << "files.txt:\n" << list;
    if (fs::exists(Content() + "files2.txt")) {
      EXPECT_EQ(ReadContent("files2.txt"), ListOf(newer));
    }
  }

  void ResetToOld() {
    std::error_code ec;
    fs::remove_all(Data(), ec);
    fs::copy(root.str() + "/old-data", Data(), fs::copy_options::recursive);
  }

  testsupport::TempDir root;
  Files old, newer;
  std::unique_ptr<devtools::DevServer> server;
};

TEST_F(ContentKillTest, KillsAtAnyMomentLeaveWholeFilesAndTheNextRunFinishesTheUpdate) {
  ASSERT_TRUE(server);
  // The folder as the old version left it: extracted, the update declined.
  const RunOutcome seed = Run("skip", nullptr);
  ASSERT_EQ(seed.status, 0) << seed.log;
  for (const auto& [name, bytes] : old) ASSERT_EQ(ReadContent(name), bytes) << name;
  ASSERT_EQ(ReadContent("files.txt"), ListOf(old));
  fs::copy(Data(), root.str() + "/old-data", fs::copy_options::recursive);

  const size_t changed = [&] {
    size_t n = 0;
    for (const auto& [name, bytes] : newer) n += !old.count(name) || old.at(name) != bytes;
    return n;
  }();
  std::mt19937 rng(7);
  int kills = 0;
  constexpr int kPoints = 26;
  for (int i = 0; i < kPoints; ++i) {
    // Even points start from the old folder; odd ones kill the run that
    // resumes what the previous kill left.
    const bool resume = i % 2 == 1;
    if (!resume) ResetToOld();
    KillPoint point;
    if (i % 3 == 0) {
      point.partBytes = 1 + rng() % (kBundleBytes - 1);  // inside a bundle's body
    } else {
      const size_t requests = resume ? 3 : 1 + changed;  // the list is the first request
      point.requests = 1 + rng() % requests;
      point.delayMs = static_cast<int>(rng() % 40);
    }
    SCOPED_TRACE("kill point " + std::to_string(i) + ": after " + std::to_string(point.requests) + " requests, " +
                 std::to_string(point.delayMs) + " ms, " + std::to_string(point.partBytes) + " bytes of a part");
    const std::vector<fs::path> leftovers = TemporaryFiles();
    const RunOutcome out = Run("accept", &point);
    // What an earlier kill left is gone; only the killed run's own parts may stay.
    for (const auto& path : leftovers) EXPECT_FALSE(fs::exists(path)) << path << " piles up";
    if (out.killed) ++kills;
    else EXPECT_EQ(out.status, 0) << out.log;
    ExpectConsistent();
    ExpectWholeSet();
    if (HasFailure()) return;
  }
  EXPECT_GE(kills, 20) << "most points must land before the run ends by itself";

  const RunOutcome last = Run("accept", nullptr);
  ASSERT_EQ(last.status, 0) << last.log;
  for (const auto& [name, bytes] : newer)
    EXPECT_EQ(shell::Util::md5file(Content() + name), shell::Util::md5(bytes)) << name;
  EXPECT_EQ(ReadContent("files.txt"), ListOf(newer));
  EXPECT_TRUE(TemporaryFiles().empty());
}

}  // namespace
