/*
 * Spreads the items of one batch over the pool's threads and the caller, who each claim the next
 * index under mutex_. Run publishes the job, bumps batch_ and joins in, while Work sleeps between
 * batches. TakeItems drops the lock only around the job call, so the counters and errors_ need no
 * other guard.
 */
#include "engine/worker_pool.h"

#include <algorithm>
#include <exception>

namespace engine {

size_t WorkerPool::DefaultThreads() {
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Four cores give 3, sixteen give 7. An unknown core count arrives as 0 and is raised to 1, so
  // the subtraction cannot wrap.
  return std::min<size_t>(cores, 8) - 1;
}

WorkerPool::WorkerPool(size_t threads) {
  threads_.reserve(threads);
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::TakeItems(std::unique_lock<std::mutex>& lock) {
  while (job_ && next_ < count_) {
    const size_t i = next_++;
    ++running_;
    const auto* job = job_;
    lock.unlock();
    std::string failure;
    try {
      (*job)(i);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown exception";
    }
    lock.lock();
    if (!failure.empty()) errors_[i] = std::move(failure);
    // The last index may be claimed while earlier items still run, so running_ must also be back
    // at 0.
    if (--running_ == 0 && next_ >= count_) finished_.notify_all();
  }
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  unsigned long seen = 0;
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
    if (stopping_) return;
    seen = batch_;
    TakeItems(lock);
  }
}

void WorkerPool::Run(size_t count, const std::function<void(size_t)>& job) {
  std::unique_lock lock(mutex_);
  errors_.assign(count, std::string());
  if (count == 0) return;
  job_ = &job;
  count_ = count;
  next_ = 0;
  ++batch_;
  wake_.notify_all();
  TakeItems(lock);
  finished_.wait(lock, [&] { return next_ >= count_ && running_ == 0; });
  job_ = nullptr;
}

}  // namespace engine
