#pragma once
// What an unpaced (--fast) frame waits for instead of spinning: I/O on its
// way that the scripts wait for (web requests in flight, an open channel,
// the worker thread's downloads). After such a frame the loop lets up to a
// few milliseconds of real time pass for it, less once none of it is on its
// way any more. An answer then comes in the frame after the window it
// arrived in, whatever the machine's speed, and the CPU rests meanwhile.
#include <cstdint>
#include <functional>

namespace engine::IoWait {

// Has I/O on its way while `pending()` says so. Made, destroyed and asked on
// the main thread.
class Source {
 public:
  explicit Source(std::function<bool()> pending);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

 private:
  uint64_t id_;
};

// A wait that also moves sockets along (the web transfers' libcurl
// handle), used instead of the plain one while `busy()`: `poll` takes in
// what arrives for up to the milliseconds given, returning earlier when it
// is no longer busy or `wake` (called from any thread, only while the poll
// runs) asks it to.
struct Poller {
  std::function<bool()> busy;
  std::function<void(int milliseconds)> poll;
  std::function<void()> wake;
};
// Main thread; returns the poller it replaces (empty functions: none).
Poller SetPoller(Poller poller);

// Any thread: something arrived; a wait in progress looks again whether
// anything is still on its way.
void Notify();

// Main thread: lets up to `seconds` pass while a Source has I/O on its way;
// returns at once when none has.
void WaitForArrival(double seconds);

}  // namespace engine::IoWait
