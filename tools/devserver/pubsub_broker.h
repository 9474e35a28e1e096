#pragma once
// The development server's pub/sub state: the messages published on each
// channel, time tokens that only go up, and subscribe calls held until a
// message they want is published, their hold runs out or the server stops.
// Thread-safe: every HTTP worker calls it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace devtools {

struct PubSubMessage {
  uint64_t timetoken = 0;
  std::string channel;
  std::string payload;    // compact JSON text
  std::string publisher;  // the publisher's uuid; "" when not given
};

class PubSubBroker {
 public:
  // The newest messages kept (all channels together); a subscriber further
  // behind misses the older ones, as with the service's own queue.
  static constexpr size_t kKeptMessages = 1000;

  // A time token above every one given before: Unix time x 10^7, or the
  // last one plus one when the clock has not moved past it.
  uint64_t NextTimetoken();
  // Keeps the message and wakes the calls waiting for its channel; its time token.
  uint64_t Publish(std::string channel, std::string payloadJson, std::string publisher);

  struct Poll {
    std::vector<PubSubMessage> messages;  // oldest first
    uint64_t timetoken = 0;               // what the next call sends
    bool stopped = false;                 // the broker stopped meanwhile
  };
  // The messages on `channels` published after `after`; when there are
  // none yet, waits up to `hold` for one.
  Poll Subscribe(const std::vector<std::string>& channels, uint64_t after, std::chrono::duration<double> hold);

  // The channels of the list never named here before, in order; from now on they are.
  std::vector<std::string> FirstNamed(const std::vector<std::string>& channels);

  // Ends every held call at once; later calls do not wait.
  void Stop();
  // Waits until at least `count` calls are held; false when `limit` passes first.
  bool WaitForHeld(size_t count, std::chrono::milliseconds limit);

 private:
  uint64_t NextLocked();
  std::vector<PubSubMessage> AfterLocked(const std::vector<std::string>& channels, uint64_t after) const;

  std::mutex mutex_;
  std::condition_variable changed_;  // a publish, a call held or done, or Stop
  uint64_t last_ = 0;
  std::deque<PubSubMessage> messages_;
  std::set<std::string, std::less<>> named_;
  size_t held_ = 0;
  bool stopped_ = false;
};

}  // namespace devtools
