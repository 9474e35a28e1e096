#pragma once
// One worker thread that takes jobs in order. "UpdateDownload" fetches a URL
// into a local file and reports "UpdateProgress" (speed text) and, on
// completion, "UpdateDownload" (the local path): first to the listener,
// then to the facade. Notices are sent on the worker thread.
//
// A download never leaves a cut file behind: the body goes to a temporary
// file beside the target (".part-XXXXXX" in its folder), which replaces the target
// only after the whole body arrived with a 2xx status and the job's check
// (an optional third parameter, a DownloadCheck) accepted it. On any failure
// the target stays as it was and no completion notice is sent.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/io_wait.h"
#include "framework/manager_base.h"

namespace framework {

// Runs on the worker thread on a finished body (the temporary file) before it
// replaces the target; false and a reason keep the old target.
using DownloadCheck = std::function<bool(const std::string& temporaryPath, std::string* why)>;

class ThreadManager : public Manager {
  APPCRADLE_OBJECT(ThreadManager, Manager)

 public:
  using Listener = std::function<void(const NotiData&)>;

  ~ThreadManager() override;

  // Stores the listener (the last one given wins) and queues the job.
  void AddEvent(ThreadEvent ev, Listener listener);
  // Jobs queued or running.
  size_t pending() const;

  // Body bytes received so far by the running download into `path` (0 when
  // no download into it runs).
  uint64_t Received(const std::string& path) const;
  // Why the last download into `path` failed; "" when it did not (or none ran).
  std::string Failure(const std::string& path) const;
  // Stops the download into `path`, queued or running, before it replaces
  // its target; a download past that point completes. The stopped job fails
  // with `why`.
  void Cancel(const std::string& path, const std::string& why);

  void Awake() override;
  void OnDestroy() override;

 private:
  void Run();
  void Notify(const NotiData& data);
  // "" on success, else why the download failed.
  // `connections` is the worker's curl multi handle, kept for its life so
  // that one download after another reuses the server's connection.
  std::string Download(void* connections, const std::string& url, const std::string& path,
                       const DownloadCheck& check);
  void Stop();
  void Wake();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ThreadEvent> queue_;
  Listener listener_;
  bool stopping_ = false;
  bool busy_ = false;
  // The running download (guarded by mutex_, except the atomics).
  std::string runningPath_;
  std::string cancelWhy_;
  std::atomic<bool> cancelled_{false};
  std::atomic<uint64_t> received_{0};
  void* multi_ = nullptr;  // the running transfer's curl multi handle, woken by Cancel and Stop
  std::map<std::string, std::string> failures_;
  // Queued and running jobs are I/O an unpaced frame waits for.
  engine::IoWait::Source ioSource_{[this] { return pending() > 0; }};
  std::thread worker_;
};

}  // namespace framework
