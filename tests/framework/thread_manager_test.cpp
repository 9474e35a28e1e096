// The worker thread: ordered downloads, notices to the listener and then
// the facade, on the worker thread itself.
#include "framework/thread_manager.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "support/test_player.h"

using namespace framework;

namespace {
struct Notices {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> seen;  // name, parameter
  std::vector<std::thread::id> threads;

  void Add(const NotiData& d) {
    std::lock_guard lock(mutex);
    seen.emplace_back(d.evName, std::any_cast<std::string>(d.evParam));
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }
  size_t Count(const std::string& name) {
    size_t n = 0;
    for (auto& [e, p] : seen) n += e == name;
    return n;
  }
  // Waits (bounded) until `n` completion notices arrived.
  bool WaitForDownloads(size_t n) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return Count(NotiConst::UPDATE_DOWNLOAD) >= n; });
  }
};

struct FacadeView : View {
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

  ThreadEvent Download(const std::string& name) {
    return {NotiConst::UPDATE_DOWNLOAD, {server->Url("/files/" + name), dir.str() + "/sub/" + name}};
  }

  std::unique_ptr<nettest::TestServer> server;
  testsupport::TempDir dir;
  ThreadManager* worker = nullptr;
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
  ASSERT_TRUE(facadeSide.WaitForDownloads(3));

  std::vector<std::string> done;
  for (auto& [name, param] : listener.seen)
    if (name == NotiConst::UPDATE_DOWNLOAD) done.push_back(param);
  EXPECT_EQ(done, (std::vector<std::string>{dir.str() + "/sub/a.bin", dir.str() + "/sub/b.bin",
                                            dir.str() + "/sub/c.bin"}));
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
  worker->AddEvent({NotiConst::UPDATE_DOWNLOAD, {server->Url("/missing"), dir.str() + "/x.bin"}},
                   [this](const NotiData& d) { listener.Add(d); });
  worker->AddEvent(Download("z.bin"), [this](const NotiData& d) { listener.Add(d); });
  ASSERT_TRUE(listener.WaitForDownloads(1));  // the queue goes on after the failure
  EXPECT_EQ(listener.Count(NotiConst::UPDATE_DOWNLOAD), 1u);
  EXPECT_EQ(listener.seen.back().second, dir.str() + "/sub/z.bin");
  EXPECT_TRUE(log.ContainsSubstring("download of " + server->Url("/missing") + " failed"));
}

TEST_F(ThreadManagerTest, MalformedJobIsRefused) {
  engine::LogCapture log;
  worker->AddEvent({NotiConst::UPDATE_DOWNLOAD, {std::string("only-a-url")}}, nullptr);
  worker->AddEvent(Download("d.bin"), [this](const NotiData& d) { listener.Add(d); });
  ASSERT_TRUE(listener.WaitForDownloads(1));
  EXPECT_TRUE(log.ContainsSubstring("UpdateDownload needs a URL and a local path"));
}
