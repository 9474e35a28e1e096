/*
 * Keeps published messages in one queue ordered by time token and lets callers wait for new ones.
 * One mutex guards the queue, the last token, the named channels, the held count and the stop
 * flag, and one condition variable announces changes. Publishing stamps and appends under the
 * lock, then wakes the waiters, which search the queue again for their own channels.
 */
#include "tools/devserver/pubsub_broker.h"

#include <algorithm>
#include <utility>

namespace devtools {

// The caller must hold mutex_. With last_ at 500 and a clock reading 500 or less, the result is
// 501, so a clock set back cannot repeat a token.
uint64_t PubSubBroker::NextLocked() {
  using Ticks = std::chrono::duration<uint64_t, std::ratio<1, 10'000'000>>;
  const auto now = std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch()).count();
  last_ = std::max(last_ + 1, static_cast<uint64_t>(now));
  return last_;
}

uint64_t PubSubBroker::NextTimetoken() {
  std::lock_guard lock(mutex_);
  return NextLocked();
}

uint64_t PubSubBroker::Publish(std::string channel, std::string payloadJson, std::string publisher) {
  uint64_t timetoken;
  {
    std::lock_guard lock(mutex_);
    timetoken = NextLocked();
    // Appended under the same lock that gave the token, which keeps the queue sorted for the
    // binary search in AfterLocked.
    messages_.push_back({timetoken, std::move(channel), std::move(payloadJson), std::move(publisher)});
    if (messages_.size() > kKeptMessages) messages_.pop_front();
  }
  changed_.notify_all();
  return timetoken;
}

std::vector<PubSubMessage> PubSubBroker::AfterLocked(const std::vector<std::string>& channels, uint64_t after) const {
  std::vector<PubSubMessage> out;
  // Time tokens grow with the queue: only the tail after `after` is read.
  auto it = std::upper_bound(messages_.begin(), messages_.end(), after,
                             [](uint64_t t, const PubSubMessage& m) { return t < m.timetoken; });
  for (; it != messages_.end(); ++it)
    if (std::find(channels.begin(), channels.end(), it->channel) != channels.end()) out.push_back(*it);
  return out;
}

PubSubBroker::Poll PubSubBroker::Subscribe(const std::vector<std::string>& channels, uint64_t after,
                                           std::chrono::duration<double> hold) {
  Poll poll;
  std::unique_lock lock(mutex_);
  poll.messages = AfterLocked(channels, after);
  if (poll.messages.empty() && !stopped_) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(hold);
    ++held_;
    // Wakes WaitForHeld, whose condition is held_.
    changed_.notify_all();
    // The search runs again at each wake, so a publish on another channel just resumes the wait.
    changed_.wait_until(lock, deadline, [&] {
      poll.messages = AfterLocked(channels, after);
      return stopped_ || !poll.messages.empty();
    });
    --held_;
  }
  poll.stopped = stopped_;
  // Taken with the messages under one lock: whatever is published later has a larger token.
  poll.timetoken = NextLocked();
  return poll;
}

std::vector<std::string> PubSubBroker::FirstNamed(const std::vector<std::string>& channels) {
  std::vector<std::string> out;
  std::lock_guard lock(mutex_);
  // A name listed twice is returned once, as the second insert fails.
  for (const auto& c : channels)
    if (named_.insert(c).second) out.push_back(c);
  return out;
}

void PubSubBroker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

bool PubSubBroker::WaitForHeld(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return held_ >= count; });
}

}  // namespace devtools
