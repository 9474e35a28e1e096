#include "framework/thread_manager.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "engine/log.h"
#include "engine/net/web_request.h"

namespace framework {
namespace {
struct Transfer {
  std::FILE* file = nullptr;
  ThreadManager* owner = nullptr;
  const bool* stopping = nullptr;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point lastNotice{};
  std::function<void(double)> onProgress;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  return std::fwrite(data, size, count, t->file) * size;
}

int OnProgress(void* user, curl_off_t, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (*t->stopping) return 1;  // abort the transfer
  const auto tick = std::chrono::steady_clock::now();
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
  if (worker_.joinable()) return;
  stopping_ = false;
  worker_ = std::thread([this] { Run(); });
}

void ThreadManager::OnDestroy() { Stop(); }

void ThreadManager::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void ThreadManager::AddEvent(ThreadEvent ev, Listener listener) {
  {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
    queue_.push_back(std::move(ev));
  }
  wake_.notify_one();
}

size_t ThreadManager::pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + (busy_ ? 1 : 0);
}

void ThreadManager::Notify(const NotiData& data) {
  Listener listener;
  {
    std::lock_guard lock(mutex_);
    listener = listener_;
  }
  if (listener) listener(data);
  Facade::Instance().SendMessageCommand(data.evName, data.evParam);
}

void ThreadManager::Run() {
  for (;;) {
    ThreadEvent ev;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      ev = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
    }
    if (ev.Key == NotiConst::UPDATE_DOWNLOAD) {
      const auto* url = ev.evParams.size() == 2 ? std::any_cast<std::string>(&ev.evParams[0]) : nullptr;
      const auto* path = ev.evParams.size() == 2 ? std::any_cast<std::string>(&ev.evParams[1]) : nullptr;
      if (url && path) Download(*url, *path);
      else engine::Log::Error("ThreadManager: UpdateDownload needs a URL and a local path");
    } else if (ev.Key == NotiConst::UPDATE_EXTRACT) {
      // Extraction runs on the main thread through the engine's web requests.
    } else {
      engine::Log::Warning("ThreadManager: no job named '" + ev.Key + "'");
    }
    std::lock_guard lock(mutex_);
    busy_ = false;
  }
}

void ThreadManager::Download(const std::string& url, const std::string& path) {
  std::error_code ec;
  if (auto parent = std::filesystem::path(path).parent_path(); !parent.empty())
    std::filesystem::create_directories(parent, ec);
  Transfer t;
  t.owner = this;
  t.stopping = &stopping_;
  t.onProgress = [this](double kbps) { Notify(NotiData(NotiConst::UPDATE_PROGRESS, SpeedText(kbps))); };
  t.file = std::fopen(path.c_str(), "wb");
  if (!t.file) {
    engine::Log::Error("ThreadManager: cannot write " + path);
    return;
  }
  CURL* curl = curl_easy_init();
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // A stalled transfer ends instead of holding the queue forever.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 30L);
  engine::WebRequest::ApplySecureDefaults(curl, url.rfind("https://", 0) == 0);
  const CURLcode rc = curl_easy_perform(curl);
  curl_off_t expected = -1, received = 0;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_cleanup(curl);
  const bool flushed = std::fclose(t.file) == 0;
  if (rc != CURLE_OK || !flushed || (expected >= 0 && expected != received)) {
    engine::Log::Error("ThreadManager: download of " + url + " failed: " +
                       (rc != CURLE_OK ? std::string(errorText[0] ? errorText : curl_easy_strerror(rc))
                                            : std::string(flushed ? "incomplete transfer" : "write error")));
    return;
  }
  Notify(NotiData(NotiConst::UPDATE_DOWNLOAD, path));
}

}  // namespace framework
