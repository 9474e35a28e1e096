#pragma once
// A few threads for work a frame waits for and that splits into independent
// items (hashing many files): Run(count, job) calls job(i) for every i in
// [0, count) on the pool's threads and the calling one, and returns when all
// are done. Items run in any order on any thread; a job writes only its own
// item's result. A job that throws has its message kept for that item
// (errorOf), and the others still run.
//
//   WorkerPool pool(WorkerPool::DefaultThreads());
//   pool.Run(paths.size(), [&](size_t i) { sums[i] = Md5(paths[i]); });
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class WorkerPool {
 public:
  // Threads besides the caller's: min(cores, 8) - 1, at least 0.
  static size_t DefaultThreads();

  explicit WorkerPool(size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void Run(size_t count, const std::function<void(size_t)>& job);
  // The failure of item i of the last Run, empty when it did not throw.
  const std::string& errorOf(size_t i) const { return errors_[i]; }
  size_t threads() const { return threads_.size(); }

 private:
  void Work();
  // Takes items of the current batch until none is left.
  void TakeItems(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  const std::function<void(size_t)>* job_ = nullptr;
  size_t count_ = 0, next_ = 0, running_ = 0;
  unsigned long batch_ = 0;  // which Run the threads were last woken for
  bool stopping_ = false;
  std::vector<std::string> errors_;
};

}  // namespace engine
