/*
 * Runs queued jobs one after another on a single worker thread, chiefly downloads over libcurl.
 * AddEvent queues a job, Run takes it, Download writes a temporary file and commits it, and Notify
 * reports success and speed to the listener and the Facade, on the worker thread. Failures send no
 * message: they are logged and kept by path for Failure. mutex_ guards the queue, the listener,
 * the failures and the running job's path, while the libcurl callbacks use the atomics cancelled_
 * and received_ without it. Stop and Cancel end a running transfer by setting cancelled_ and
 * waking its poll.
 */
#include "framework/thread_manager.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/atomic_file.h"
#include "engine/io_wait.h"
#include "engine/log.h"
#include "engine/net/web_request.h"

namespace framework {
namespace {
// Handed to the libcurl callbacks as their user pointer. It borrows its pointers and lives on
// Download's stack, which is enough because the callbacks run only while Download drives the
// transfer.
struct Transfer {
  engine::AtomicFile* file = nullptr;
  std::string writeError;
  std::atomic<bool>* cancelled = nullptr;
  std::atomic<uint64_t>* received = nullptr;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastNotice{};
  std::function<void(double)> onProgress;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  engine::FileWriteError error;
  if (!t->file->Write(std::string_view(data, n), &error)) {
    // libcurl reports only a general write error for a short count, so the file's own reason is
    // kept for Download.
    t->writeError = error.reason;
    return 0;  // stops the transfer
  }
  t->received->fetch_add(n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->cancelled->load()) return 1;  // abort the transfer
  const auto tick = std::chrono::steady_clock::now();
  // At most ten notices a second. The speed is the average since the start, not the current rate:
  // 512000 bytes after 2 seconds are 500 / 2, sent as "250.00 kb/s".
  if (now > 0 && tick - t->lastNotice >= std::chrono::milliseconds(100)) {
    t->lastNotice = tick;
    const double seconds = std::chrono::duration<double>(tick - t->started).count();
    if (seconds > 0) t->onProgress(now / 1024.0 / seconds);
  }
  return 0;
}

std::string SpeedText(double kbPerSecond) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f kb/s", kbPerSecond);
  return buf;
}

}  // namespace

ThreadManager::~ThreadManager() { Stop(); }

void ThreadManager::Awake() {
  std::lock_guard lock(mutex_);
  // A second Awake keeps the running worker. After Stop the thread is joined and no longer
  // joinable, so Awake can start a new one, which goes on with the jobs still queued.
  if (worker_.joinable()) return;
  stopping_ = false;
  worker_ = std::thread([this] { Run(); });
}

void ThreadManager::OnDestroy() { Stop(); }

// Must not be called on the worker thread, and so not from a listener, since a thread cannot join
// itself. Repeated calls find nothing left to join.
void ThreadManager::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (!runningPath_.empty() && !cancelled_.load()) {
      cancelWhy_ = "the worker thread stopped";
      cancelled_ = true;
    }
    Wake();
  }
  wake_.notify_all();
  // Joined without mutex_, which the worker still needs to finish its job and see stopping_.
  if (worker_.joinable()) worker_.join();
}

// With mutex_ held.
void ThreadManager::Wake() {
  // multi_ is set only while Download drives a transfer, and mutex_ keeps it from being cleared
  // during this call.
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void ThreadManager::AddEvent(ThreadEvent ev, Listener listener) {
  {
    std::lock_guard lock(mutex_);
    // One listener serves all jobs: the newest replaces it, also for jobs queued earlier.
    listener_ = std::move(listener);
    queue_.push_back(std::move(ev));
  }
  wake_.notify_one();
}

size_t ThreadManager::pending() const {
  std::lock_guard lock(mutex_);
  // busy_ falls only after the listener has run, so a job counts as pending until its message is
  // delivered.
  return queue_.size() + (busy_ ? 1 : 0);
}

uint64_t ThreadManager::Received(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return runningPath_ == path ? received_.load() : 0;
}

std::string ThreadManager::Failure(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = failures_.find(path);
  return it == failures_.end() ? std::string() : it->second;
}

void ThreadManager::Cancel(const std::string& path, const std::string& why) {
  std::lock_guard lock(mutex_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    // The pointer form of any_cast gives null for another type instead of throwing, so malformed
    // jobs are passed over here and left for Run to reject.
    const auto* target = it->Key == NotiConst::UPDATE_DOWNLOAD && it->evParams.size() >= 2
                             ? std::any_cast<std::string>(&it->evParams[1])
                             : nullptr;
    if (target && *target == path) {
      failures_[path] = why;
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
  if (!runningPath_.empty() && runningPath_ == path && !cancelled_.load()) {
    cancelWhy_ = why;
    cancelled_ = true;
    Wake();
  }
}

void ThreadManager::Notify(const NotiData& data) {
  // Copied so that the listener runs without mutex_ held and may itself call AddEvent or Cancel.
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener) listener(data);
  Facade::Instance().SendMessageCommand(data.evName, data.evParam);
}

void ThreadManager::Run() {
  // One multi handle lasts as long as the thread, and the destructor frees it when Run returns.
  struct Connections {
    CURLM* multi = curl_multi_init();
    ~Connections() {
      if (multi) curl_multi_cleanup(multi);
    }
  } connections;
  for (;;) {
    ThreadEvent ev;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      ev = std::move(queue_.front());
      queue_.pop_front();
      // Set under the same lock as the pop, so pending() never misses the job in between.
      busy_ = true;
    }
    if (ev.Key == NotiConst::UPDATE_DOWNLOAD) {
      const size_t n = ev.evParams.size();
      const auto* url = n == 2 || n == 3 ? std::any_cast<std::string>(&ev.evParams[0]) : nullptr;
      const auto* path = n == 2 || n == 3 ? std::any_cast<std::string>(&ev.evParams[1]) : nullptr;
      const auto* check = n == 3 ? std::any_cast<DownloadCheck>(&ev.evParams[2]) : nullptr;
      if (url && path && (n == 2 || check)) {
        {
          std::lock_guard lock(mutex_);
          runningPath_ = *path;
          received_ = 0;
          // Stop may have come after the job was taken, when runningPath_ was still empty and it
          // set no cancel; copying stopping_ catches that.
          cancelled_ = stopping_;
          cancelWhy_ = stopping_ ? "the worker thread stopped" : "";
        }
        const std::string failure = Download(connections.multi, *url, *path, check ? *check : DownloadCheck());
        {
          std::lock_guard lock(mutex_);
          // The outcome is stored before Notify, so a listener that asks Failure sees this
          // download's result.
          runningPath_.clear();
          if (failure.empty()) failures_.erase(*path);
          else failures_[*path] = failure;
        }
        if (failure.empty()) Notify(NotiData(NotiConst::UPDATE_DOWNLOAD, *path));
        else engine::Log::Error("ThreadManager: download of " + *url + " failed: " + failure);
      } else {
        engine::Log::Error("ThreadManager: UpdateDownload needs a URL and a local path (and optionally a check)");
      }
    } else if (ev.Key == NotiConst::UPDATE_EXTRACT) {
      // Extraction runs on the main thread through the engine's web requests.
    } else {
      engine::Log::Warning("ThreadManager: no job named '" + ev.Key + "'");
    }
    {
      // Cleared before IoWait is notified, so whoever wakes finds the job gone from pending().
      std::lock_guard lock(mutex_);
      busy_ = false;
    }
    engine::IoWait::Notify();  // a frame waiting for the job goes on
  }
}

std::string ThreadManager::Download(void* connections, const std::string& url, const std::string& path,
                                    const DownloadCheck& check) {
  engine::AtomicFile file;
  engine::FileWriteError fileError;
  if (!file.Open(path, &fileError)) return fileError.Describe(path);
  const std::string temp = file.temporaryPath();
  Transfer t;
  t.file = &file;
  t.cancelled = &cancelled_;
  t.received = &received_;
  t.onProgress = [this](double kbps) { Notify(NotiData(NotiConst::UPDATE_PROGRESS, SpeedText(kbps))); };
  auto fail = [&](std::string why) {
    file.Discard();
    return why;
  };

  CURL* curl = curl_easy_init();
  auto* multi = static_cast<CURLM*>(connections);
  if (!curl || !multi) {
    if (curl) curl_easy_cleanup(curl);
    return fail("cannot start a transfer");
  }
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  // Keeps libcurl from using signals for timeouts, which do not suit a process with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A stalled transfer ends instead of holding the queue forever.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  engine::WebRequest::ApplySecureDefaults(curl, url.rfind("https://", 0) == 0);

  curl_multi_add_handle(multi, curl);
  {
    // Published for Wake. A cancel before this point is caught by the loop condition, and a wakeup
    // sent between that test and the poll makes the poll return at once.
    std::lock_guard lock(mutex_);
    multi_ = multi;
  }
  CURLcode rc = CURLE_OK;
  bool finished = false;
  std::string multiError;
  while (!cancelled_.load()) {
    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi, &running); mc != CURLM_OK) {
      multiError = curl_multi_strerror(mc);
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        rc = msg->data.result;
        finished = true;
      }
    }
    if (finished) break;
    // Cancel and Stop wake the poll at once.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  {
    std::lock_guard lock(mutex_);
    multi_ = nullptr;
  }
  long status = 0;
  curl_off_t expected = -1, received = 0;
  // Read before curl_easy_cleanup frees the handle. expected is -1 when the length is unknown,
  // which skips the size test below.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_multi_remove_handle(multi, curl);  // its connection stays with the multi handle for the next download
  curl_easy_cleanup(curl);

  auto cancelReason = [&] {
    std::lock_guard lock(mutex_);
    return cancelWhy_.empty() ? std::string("cancelled") : cancelWhy_;
  };
  if (!finished) return fail(multiError.empty() ? cancelReason() : multiError);
  if (rc != CURLE_OK) {
    // OnProgress aborts a cancelled transfer with a libcurl error; the cancel reason is reported
    // in its place.
    if (cancelled_.load()) return fail(cancelReason());
    if (!t.writeError.empty()) return fail("cannot write " + temp + ": " + t.writeError);
    return fail(errorText[0] ? errorText : curl_easy_strerror(rc));
  }
  if (status < 200 || status > 299) return fail("HTTP status " + std::to_string(status));
  if (expected >= 0 && expected != received)
    return fail("incomplete transfer (" + std::to_string(received) + " of " + std::to_string(expected) + " bytes)");
  if (!file.Finish(&fileError)) return fail("cannot write " + temp + ": " + fileError.reason);

  if (check) {
    std::string why;
    bool ok = false;
    try {
      // The check reads the temporary file before Commit puts it at path, so a refused download
      // does not replace what is there.
      ok = check(temp, &why);
    } catch (const std::exception& e) {
      why = e.what();
    }
    if (!ok) return fail(why.empty() ? "refused by its check" : why);
  }
  // Replaced under the lock, so a Cancel either comes first or finds it done.
  std::lock_guard lock(mutex_);
  // cancelReason would take mutex_ a second time, so its text is repeated here.
  if (cancelled_.load()) {
    file.Discard();
    return cancelWhy_.empty() ? std::string("cancelled") : cancelWhy_;
  }
  if (!file.Commit(&fileError)) {
    file.Discard();
    return fileError.Describe(path);
  }
  return {};
}

}  // namespace framework
