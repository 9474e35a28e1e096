// What an unpaced frame waits for: nothing when no I/O is on its way; the
// window, through the socket poller while it is busy, otherwise; a
// notification from another thread makes the wait look again.
#include "engine/io_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace engine;

namespace {

// A poller the test watches: each poll waits for a wake (or the time given).
class FakePoller {
 public:
  FakePoller() {
    previous_ =
        IoWait::SetPoller({[this] { return busy.load(); },
                           [this](int milliseconds) {
                             std::unique_lock lock(mutex_);
                             ++polls;
                             lastMilliseconds = milliseconds;
                             woken_.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return wakes > 0; });
                             if (stopBeingBusyOnWake && wakes > 0) busy = false;
                           },
                           [this] {
                             std::lock_guard lock(mutex_);
                             ++wakes;
                             woken_.notify_all();
                           }});
  }
  ~FakePoller() { IoWait::SetPoller(std::move(previous_)); }

  std::atomic<bool> busy{true};
  bool stopBeingBusyOnWake = false;
  int polls = 0, wakes = 0, lastMilliseconds = 0;

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  IoWait::Poller previous_;
};

TEST(IoWaitTest, NothingOnItsWayMeansNoWait) {
  FakePoller poller;
  bool pending = false;
  IoWait::Source source([&] { return pending; });
  IoWait::WaitForArrival(60);  // would hang the test if it waited
  EXPECT_EQ(poller.polls, 0);
}

TEST(IoWaitTest, ABusyPollerWaitsTheWindowInOnePoll) {
  FakePoller poller;
  IoWait::Source source([] { return true; });
  IoWait::WaitForArrival(0.004);
  EXPECT_GE(poller.polls, 1);
  EXPECT_LE(poller.lastMilliseconds, 4);
  EXPECT_GE(poller.lastMilliseconds, 1);
}

TEST(IoWaitTest, ANotificationWakesThePollAndTheWaitEndsWhenNothingIsLeft) {
  FakePoller poller;
  poller.stopBeingBusyOnWake = true;  // what the wake brought in was all there was
  IoWait::Source source([&] { return poller.busy.load(); });
  std::atomic<bool> returned{false};
  std::thread arrival([&] {
    // Said again until the wait has seen it: it may not be polling yet.
    while (!returned) {
      IoWait::Notify();
      std::this_thread::yield();
    }
  });
  IoWait::WaitForArrival(60);
  returned = true;
  arrival.join();
  EXPECT_EQ(poller.polls, 1);
  EXPECT_GE(poller.wakes, 1);
}

TEST(IoWaitTest, WithoutABusyPollerANotificationEndsThePlainWait) {
  FakePoller poller;
  poller.busy = false;
  std::atomic<bool> pending{true}, returned{false};
  IoWait::Source source([&] { return pending.load(); });
  std::thread arrival([&] {
    pending = false;
    while (!returned) {
      IoWait::Notify();
      std::this_thread::yield();
    }
  });
  IoWait::WaitForArrival(60);
  returned = true;
  arrival.join();
  EXPECT_EQ(poller.polls, 0);
}

}  // namespace
