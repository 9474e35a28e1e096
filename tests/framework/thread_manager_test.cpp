// The worker thread: ordered downloads, notices to the listener and then
// the facade, on the worker thread itself.
#include "framework/thread_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "support/test_player.h"

using namespace framework;

namespace {
// Runs a real ThreadManager against an HTTP server inside the test and checks the files it writes
// and the notices it sends. Notices arrive on the worker thread and are collected under a mutex,
// while the test thread waits for them with a time limit. ThreadManagerTest covers the order of
// jobs and who is told; SafeDownloadTest starts with an existing target file and lets downloads
// break, be refused or be cancelled. Both fixtures destroy the worker before the server, so that
// no job or callback outlives what it uses.
struct Notices {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> seen;  // name, parameter
  std::vector<std::thread::id> threads;

  // Called from the worker thread. Progress and completion must both carry a std::string, as
  // any_cast throws for another type.
  void Add(const NotiData& d) {
    std::lock_guard lock(mutex);
    seen.emplace_back(d.evName, std::any_cast<std::string>(d.evParam));
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }
  // Takes no lock, because WaitForDownloads calls it with the mutex already held and a std::mutex
  // cannot be locked twice by one thread. Elsewhere it may be called only when no more notices can
  // arrive.
  size_t Count(const std::string& name) {
    size_t n = 0;
    for (auto& [e, p] : seen) n += e == name;
    return n;
  }
  // Waits (bounded) until `n` completion notices arrived.
  bool WaitForDownloads(size_t n) {
    std::unique_lock lock(mutex);
    // The condition is tested before the first wait, so notices that came earlier are not missed.
    // After 20 seconds without enough of them the result is false.
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return Count(NotiConst::UPDATE_DOWNLOAD) >= n; });
  }
};

struct FacadeView : View {
  // To be set before the view is registered, since OnMessage uses it without a check.
  Notices* notices = nullptr;
  void OnMessage(const Message& m) override {
    if (m.Name == NotiConst::UPDATE_DOWNLOAD) notices->Add(NotiData(m.Name, m.Body));
  }
};

class ThreadManagerTest : public testsupport::PlayerTest {
 protected:
  ThreadManagerTest() {
    auto http = std::make_unique<httplib::Server>();
    http->Get("/files/(.*)", [](const httplib::Request& req, httplib::Response& res) {
      // The body is the first letter of the file name, 200000 times: "b.bin" gives only 'b', so a
      // file shows which request filled it.
      res.set_content(std::string(200000, req.matches[1].str()[0]), "application/octet-stream");
    });
    server = std::make_unique<nettest::TestServer>(std::move(http));
    auto* host = engine::SceneObject::Create("GameManager");
    worker = host->AddComponent<ThreadManager>();
  }
  ~ThreadManagerTest() override {
    engine::Object::DestroyImmediate(worker);  // joins the worker before the server stops
    server.reset();
    Facade::Reset();
  }

  // The parameters are the URL and then the local path. The folder "sub" does not exist yet, so
  // the worker has to create it.
  ThreadEvent Download(const std::string& name) {
    return {NotiConst::UPDATE_DOWNLOAD, {server->Url("/files/" + name), dir.str() + "/sub/" + name}};
  }

  std::unique_ptr<nettest::TestServer> server;
  testsupport::TempDir dir;
  ThreadManager* worker = nullptr;
  // Kept apart so that the test can wait for each receiver by itself.
  Notices listener, facadeSide;
};
}  // namespace

TEST_F(ThreadManagerTest, DownloadsInOrderAndNotifiesOnTheWorkerThread) {
  auto* view = engine::SceneObject::Create("view")->AddComponent<FacadeView>();
  view->notices = &facadeSide;
  Facade::Instance().RegisterViewCommand(view, {NotiConst::UPDATE_DOWNLOAD});

  auto onNotice = [this](const NotiData& d) { listener.Add(d); };
  for (const char* name : {"a.bin", "b.bin", "c.bin"}) worker->AddEvent(Download(name), onNotice);
  ASSERT_TRUE(listener.WaitForDownloads(3));
  // The facade is told after the listener, so it needs its own wait. Once its third notice is
  // here, the listener's list is complete and can be read without the lock.
  ASSERT_TRUE(facadeSide.WaitForDownloads(3));

  std::vector<std::string> done;
  // Progress notices are in the same list and are left out here.
  for (auto& [name, param] : listener.seen)
    if (name == NotiConst::UPDATE_DOWNLOAD) done.push_back(param);
  EXPECT_EQ(done,
            (std::vector<std::string>{dir.str() + "/sub/a.bin", dir.str() + "/sub/b.bin", dir.str() + "/sub/c.bin"}));
  EXPECT_EQ(dir.Read("sub/b.bin"), std::string(200000, 'b'));
  for (auto id : listener.threads) EXPECT_NE(id, std::this_thread::get_id());
  for (auto& [name, param] : listener.seen) {
    if (name == NotiConst::UPDATE_PROGRESS) {
      EXPECT_NE(param.find(" kb/s"), std::string::npos) << param;
    }
  }
}

TEST_F(ThreadManagerTest, FailedDownloadIsLoggedWithoutCompletionNotice) {
  engine::LogCapture log;
  // The server has no handler for this path and answers 404.
  worker->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server->Url("/missing"), dir.str() + "/x.bin"}},
                   [this](const NotiData& d) { listener.Add(d); });
  worker->AddEvent(Download("z.bin"), [this](const NotiData& d) { listener.Add(d); });
  ASSERT_TRUE(listener.WaitForDownloads(1));  // the queue goes on after the failure
  EXPECT_EQ(listener.Count(NotiConst::UPDATE_DOWNLOAD), 1u);
  // Completion is the last notice of a job, so the list ends with the path of the second download.
  EXPECT_EQ(listener.seen.back().second, dir.str() + "/sub/z.bin");
  EXPECT_TRUE(log.ContainsSubstring("download of " + server->Url("/missing") + " failed"));
}

TEST_F(ThreadManagerTest, MalformedJobIsRefused) {
  engine::LogCapture log;
  // The local path is left out. The job is refused with a log line, and the next one still runs.
  worker->AddEvent({NotiConst::UPDATE_DOWNLOAD, {std::string("only-a-url")}}, nullptr);
  worker->AddEvent(Download("d.bin"), [this](const NotiData& d) { listener.Add(d); });
  ASSERT_TRUE(listener.WaitForDownloads(1));
  EXPECT_TRUE(log.ContainsSubstring("UpdateDownload needs a URL and a local path"));
}

// ---- a download never leaves a cut or refused file ---------------------------------

namespace {
class SafeDownloadTest : public testsupport::PlayerTest {
 protected:
  SafeDownloadTest() {
    auto http = std::make_unique<httplib::Server>();
    http->Get("/body", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("the new bytes", "application/octet-stream");
    });
    http->Get("/cut", [](const httplib::Request&, httplib::Response& res) {
      // The reply announces 1000 bytes and sends 500, which lets the receiver see that the body is
      // cut.
      res.set_content_provider(1000, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
        sink.write(std::string(500, 'x').data(), 500);
        return false;  // closes the connection half-way
      });
    });
    http->Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 302;  // no Location: nothing to follow
      res.set_content("moved", "text/plain");
    });
    // Sends 10 of 1000 bytes and then stays in the gate, so the download is still running, with a
    // known count, until a test ends it.
    http->Get("/held", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream", [this](size_t, size_t, httplib::DataSink& sink) {
        sink.write("0123456789", 10);
        gate.Pass();
        return false;
      });
    });
    server = std::make_unique<nettest::TestServer>(std::move(http));
    worker = engine::SceneObject::Create("GameManager")->AddComponent<ThreadManager>();
    target = dir.Write("sub/file.bin", "the old bytes");
  }
  ~SafeDownloadTest() override {
    // The handler of "/held" may still be waiting in the gate, and the server could not stop
    // before it returns.
    gate.Open();
    engine::Object::DestroyImmediate(worker);
    server.reset();
    Facade::Reset();
  }

  // A check travels as an optional third parameter and is added only when there is one, so a plain
  // job keeps its two.
  void Queue(const std::string& path, DownloadCheck check = nullptr) {
    ThreadEvent ev{NotiConst::UPDATE_DOWNLOAD, {server->Url(path), target}};
    if (check) ev.evParams.emplace_back(std::move(check));
    worker->AddEvent(std::move(ev), [this](const NotiData& d) { notices.Add(d); });
  }
  // Waits (bounded) for the worker to finish every job.
  bool WaitIdle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (worker->pending() > 0)
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::yield();
    return true;
  }
  // Lets a test cancel a transfer that has truly begun, not one still waiting for its first byte.
  bool WaitReceived(uint64_t bytes) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (worker->Received(target) < bytes)
      if (std::chrono::steady_clock::now() > deadline) return false;
      else std::this_thread::yield();
    return true;
  }
  // What a failed job must leave: the old content, no temporary file beside it and no completion
  // notice. Call it when the worker is idle, as a running job may still have its temporary file
  // there.
  void ExpectOldTargetAlone() {
    EXPECT_EQ(dir.Read("sub/file.bin"), "the old bytes");
    for (auto& entry : std::filesystem::directory_iterator(dir.path() / "sub"))
      EXPECT_EQ(entry.path().filename(), "file.bin") << "left behind: " << entry.path();
    EXPECT_EQ(notices.Count(NotiConst::UPDATE_DOWNLOAD), 0u);
  }

  engine::LogCapture log;
  std::unique_ptr<nettest::TestServer> server;
  nettest::Gate gate;
  testsupport::TempDir dir;
  // The full local path, which is also the key for Failure, Received and Cancel.
  std::string target;
  ThreadManager* worker = nullptr;
  Notices notices;
};

struct FailedJob {
  const char* name;
  const char* path;
  bool refuse;  // a check that refuses the body
  // The start of the expected failure, so longer messages match as well.
  const char* why;
};

class FailedJobTest : public SafeDownloadTest, public ::testing::WithParamInterface<FailedJob> {};

TEST_P(FailedJobTest, LeavesTheTargetAsItWas) {
  const FailedJob& c = GetParam();
  // The text written to `why` becomes the recorded failure of the job.
  DownloadCheck refuse = [](const std::string&, std::string* why) {
    *why = "not the listed bytes";
    return false;
  };
  Queue(c.path, c.refuse ? refuse : nullptr);
  ASSERT_TRUE(WaitIdle());
  ExpectOldTargetAlone();
  // rfind from position 0 can match only at the very start, where it returns 0.
  EXPECT_EQ(worker->Failure(target).rfind(c.why, 0), 0u) << worker->Failure(target);
  EXPECT_TRUE(log.ContainsSubstring("ThreadManager: download of " + server->Url(c.path) + " failed: " + c.why));
}

INSTANTIATE_TEST_SUITE_P(Jobs, FailedJobTest,
                         ::testing::Values(FailedJob{"NotFound", "/missing", false,
                                                     "The requested URL returned error: 404"},
                                           FailedJob{"CutBody", "/cut", false, "transfer closed"},
                                           FailedJob{"RedirectWithoutTarget", "/moved", false, "HTTP status 302"},
                                           FailedJob{"RefusedByItsCheck", "/body", true, "not the listed bytes"}),
                         [](const ::testing::TestParamInfo<FailedJob>& info) { return std::string(info.param.name); });

TEST_F(SafeDownloadTest, AcceptedBodyReplacesTheTargetWhole) {
  std::string checked;
  std::thread::id checkThread;
  // Runs on the worker thread with the path of the temporary file. It writes to locals of the
  // test, so they are read only after the worker is idle.
  Queue("/body", [&](const std::string& temporary, std::string*) {
    std::ifstream in(temporary, std::ios::binary);
    checked.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    checkThread = std::this_thread::get_id();
    return true;
  });
  ASSERT_TRUE(notices.WaitForDownloads(1));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(checked, "the new bytes");  // the check saw the whole body before the target changed
  EXPECT_NE(checkThread, std::this_thread::get_id());
  EXPECT_EQ(dir.Read("sub/file.bin"), "the new bytes");
  EXPECT_EQ(worker->Failure(target), "");
  EXPECT_EQ(notices.seen.back().second, target);
}

TEST_F(SafeDownloadTest, CancelStopsARunningDownloadAtOnce) {
  Queue("/held");
  ASSERT_TRUE(WaitReceived(10));
  // A path without a job counts as 0 bytes.
  EXPECT_EQ(worker->Received(dir.str() + "/other.bin"), 0u);
  worker->Cancel(target, "no progress");
  // The gate is still closed, so only the cancel can have ended the job.
  ASSERT_TRUE(WaitIdle());  // without waiting for the server
  EXPECT_EQ(worker->Failure(target), "no progress");
  EXPECT_EQ(worker->Received(target), 0u);
  ExpectOldTargetAlone();
}

TEST_F(SafeDownloadTest, CancelDropsAQueuedJob) {
  Queue("/held");
  // The held download occupies the worker, so the next job is sure to stay in the queue.
  ASSERT_TRUE(WaitReceived(10));
  const std::string second = dir.str() + "/sub/second.bin";
  worker->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server->Url("/body"), second}}, nullptr);
  worker->Cancel(second, "not wanted");
  // Only the held job is left; the queued one is gone at once.
  EXPECT_EQ(worker->pending(), 1u);
  worker->Cancel(target, "no progress");
  ASSERT_TRUE(WaitIdle());
  EXPECT_FALSE(std::filesystem::exists(second));
  // A job that never started still records why it was dropped.
  EXPECT_EQ(worker->Failure(second), "not wanted");
}
}  // namespace
