#pragma once
// One worker thread that takes jobs in order. "UpdateDownload" fetches a URL
// straight into a local file and reports "UpdateProgress" (speed text) and,
// on completion, "UpdateDownload" (the local path): first to the listener,
// then to the facade. Notices are sent on the worker thread.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "framework/manager_base.h"

namespace framework {

class ThreadManager : public Manager {
  APPCRADLE_OBJECT(ThreadManager, Manager)

 public:
  using Listener = std::function<void(const NotiData&)>;

  ~ThreadManager() override;

  // Stores the listener (the last one given wins) and queues the job.
  void AddEvent(ThreadEvent ev, Listener listener);
  // Jobs queued or running.
  size_t pending() const;

  void Awake() override;
  void OnDestroy() override;

 private:
  void Run();
  void Notify(const NotiData& data);
  void Download(const std::string& url, const std::string& path);
  void Stop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<ThreadEvent> queue_;
  Listener listener_;
  bool stopping_ = false;
  bool busy_ = false;
  std::thread worker_;
};

}  // namespace framework
