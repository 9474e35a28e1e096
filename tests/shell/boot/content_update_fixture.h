#pragma once
// The start of the game against a real content server: a folder package
// with packaged content and the built-in screens of the demo package, a TLS
// content server on 127.0.0.1 serving lists and files per version, and the
// start-up scene (Main, "GameManager", the tagged UI roots).
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "framework/manager_base.h"
#include "shell/boot/game_manager.h"
#include "support/platform_fixture.h"

namespace framework {
class ThreadManager;
}

namespace boottest {

using Files = std::map<std::string, std::string>;  // name -> content

// "name|md5" lines, sorted by name, each ended by `eol`.
std::string ListOf(const Files& files, const std::string& eol = "\n");
std::string Md5(const std::string& bytes);

// Serves GET /graphics/unityasset/android/<path> from a map over TLS with
// the development certificates; records each request's path and "v" query.
class ContentServer {
 public:
  ContentServer();
  ~ContentServer();

  // `path` below the content root, e.g. "1.0.0/files.txt".
  void Put(const std::string& path, std::string body);
  // Serves one version: its files and their list (or `list` when given).
  void PutVersion(const std::string& version, const Files& files, const std::string* list = nullptr);
  void SetStatus(const std::string& path, int status);
  // Requests for `path` wait until Release() (or the server's end).
  void Hold(const std::string& path);
  void Release();
  bool holding() const { return gate_.entered(); }
  // Faults of a body: announce its whole length but send only the first
  // half and close; send the first `bytes` bytes and then wait for Release()
  // (and close); send it without a length (chunked).
  void Cut(const std::string& path);
  void Trickle(const std::string& path, size_t bytes);
  void Chunked(const std::string& path);
  // Answers `path` with a redirect to `target` (below the content root).
  void Redirect(const std::string& path, const std::string& target);

  std::string base() const;                   // "https://127.0.0.1:PORT"
  std::vector<std::string> requests() const;  // paths below the content root, in order
  std::vector<std::string> stamps() const;    // their "v" values

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, int> statuses_;
  enum class Shape { Cut, Trickle, Chunked };
  std::map<std::string, std::pair<Shape, size_t>> shapes_;
  std::map<std::string, std::string> redirects_;
  std::string held_;
  std::vector<std::string> requests_;
  std::vector<std::string> stamps_;
  nettest::Gate gate_;
  std::unique_ptr<nettest::TestServer> server_;
};

// Records the update notices the facade hands to views; the worker
// thread's notices wake a test that waits for them.
class NoticeRecorder : public framework::View {
  APPCRADLE_OBJECT(NoticeRecorder, framework::View)
 public:
  void Awake() override;
  void OnMessage(const framework::Message& message) override;
  std::vector<std::string> messages() const;  // "UpdateMessage" texts
  size_t progressNotices() const;             // "UpdateProgress" notices seen
  // Waits at most `ms` for a worker notice after the last one seen.
  void WaitForWorker(int ms);

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> messages_;
  uint64_t workerNotices_ = 0;
  uint64_t seen_ = 0;
  size_t progress_ = 0;
};

class BootTest : public testsupport::PlatformTest {
 protected:
  BootTest();
  ~BootTest() override;

  // The packaged content: entry scripts that record their order in the
  // global table "order", plus whatever a test adds.
  Files packaged;
  // Writes `packaged` and its list into the package's assets/ folder
  // (`list` replaces the made list).
  void WritePackage(const std::string* list = nullptr);
  // The server's version "1.0.0" serves `files` (default: `packaged`).
  void ServeVersion(const Files& files, const std::string* list = nullptr);
  void ServePackaged() { ServeVersion(packaged); }
  // Points the content address at `base` ("" keeps the test settings' closed port).
  void UseContentServer(const std::string& base);

  // The start-up scene; the first frame starts the managers.
  void Start();
  // Ends the run as a kill would leave it for the next start (the scene,
  // the managers and their routines and downloads gone, the data folder and
  // the preferences as they are), then starts a fresh one with Start().
  void Restart();
  // Frames until the scripts started (waiting for worker notices while a
  // download is queued); false when they did not within `maxFrames`.
  bool RunUntilStarted(int maxFrames = 4000, float dt = 1.f / 60.f);
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 4000, float dt = 1.f / 60.f);
  // One frame; waits up to a few ms for the worker first when it has a job.
  void Pump(float dt = 1.f / 60.f);

  shell::GameManager* game() const;
  framework::ThreadManager* threads() const;
  engine::SceneObject* prompt() const;  // the update prompt, or null
  engine::SceneObject* loadingPanel() const;
  void Press(const std::string& buttonPath);  // a button of the update prompt
  std::vector<std::string> scriptOrder() const;
  std::string ReadData(const std::string& name) const { return data.Read("appcradle/" + name); }
  bool DataExists(const std::string& name) const;
  std::vector<std::string> updateMessages() const {
    return recorder_ ? recorder_->messages() : std::vector<std::string>{};
  }
  size_t progressNotices() const { return recorder_ ? recorder_->progressNotices() : 0; }

  static constexpr const char* kConfirm = "panel1/generic/confirmation_buttons/btn1";
  static constexpr const char* kSkip = "panel1/generic/confirmation_buttons/btn2";

  engine::LogCapture log;
  ContentServer server;

 private:
  NoticeRecorder* recorder_ = nullptr;
  float stallSeconds_;
  uint64_t stallBytes_, listLimitBytes_;
};

// The content update's tests: a data folder seeded as an earlier run left it.
class ContentUpdateTest : public BootTest {
 protected:
  // A data folder as a previous run of version `version` left it.
  void SeedDataFolder(const Files& files, const std::string& version);
  std::filesystem::file_time_type MTime(const std::string& name) const;
  void Age(const std::string& name);
  // Starts and waits for the update prompt.
  void StartUntilPrompt();
  // No "<name>.part-XXXXXX" (or other ".part") file anywhere in the data folder.
  void ExpectNoTemporaryFiles() const;
  // The content requested besides the list, in order.
  std::vector<std::string> Downloads() const;
};

}  // namespace boottest
