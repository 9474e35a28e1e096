// The worker pool: every item of a run once, whatever the threads, failures
// kept per item, and runs one after another on the same threads.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/worker_pool.h"

using engine::WorkerPool;

TEST(WorkerPoolTest, EveryItemRunsOnceAndAFailureStaysWithItsItem) {
  for (size_t threads : {0u, 1u, 3u, 7u}) {
    WorkerPool pool(threads);
    for (size_t count : {0u, 1u, 5u, 1000u}) {
      std::vector<std::atomic<int>> runs(count);
      pool.Run(count, [&](size_t i) {
        ++runs[i];
        if (i % 7 == 3) throw std::runtime_error("item " + std::to_string(i));
      });
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(runs[i], 1) << threads << " threads, item " << i << " of " << count;
        EXPECT_EQ(pool.errorOf(i), i % 7 == 3 ? "item " + std::to_string(i) : "") << threads << " threads";
      }
    }
  }
}
