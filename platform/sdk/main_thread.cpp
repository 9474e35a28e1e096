#include "sdk/main_thread.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/player.h"

namespace sdk {
namespace {

struct Posted {
  std::function<void()> fn;
  double due = 0;     // on the Player's clock
  int64_t frame = 0;  // posted during this frame: runs in a later one
};

struct Queue {
  std::mutex mutex;
  std::vector<Posted> items;  // in posting order
  std::weak_ptr<char> pumpToken;
};

Queue& Q() {
  // Never destroyed: a Player torn down during exit may still run its pumps.
  static Queue* queue = new Queue;
  return *queue;
}

void Pump();

// Puts the pump on the running Player unless it is there already. Calls
// posted under an earlier Player belong to a run that has ended.
void EnsurePumpLocked(Queue& q, engine::Player& player) {
  if (!q.pumpToken.expired()) return;
  auto token = std::make_shared<char>(0);
  player.AddPump(engine::FramePhase::Transfers, [token] { Pump(); });
  q.pumpToken = token;
}

void Pump() {
  engine::Player* player = engine::Player::CurrentOrNull();
  if (!player) return;
  const double now = player->clock().Now();
  const int64_t frame = player->time().frameCount;
  std::vector<std::function<void()>> ready;
  {
    Queue& q = Q();
    std::lock_guard lock(q.mutex);
    for (auto it = q.items.begin(); it != q.items.end();) {
      if (it->due <= now && it->frame < frame) {
        ready.push_back(std::move(it->fn));
        it = q.items.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the lock: an answer may post the next one.
  for (auto& fn : ready) fn();
}

}  // namespace

void PostToMainThread(std::function<void()> fn, double delaySeconds) {
  engine::Player* player = engine::Player::CurrentOrNull();
  if (!fn || !player) return;
  Queue& q = Q();
  std::vector<Posted> stale;
  std::lock_guard lock(q.mutex);
  if (q.pumpToken.expired()) stale.swap(q.items);  // released after the lock
  EnsurePumpLocked(q, *player);
  q.items.push_back({std::move(fn), player->clock().Now() + std::max(0.0, delaySeconds), player->time().frameCount});
}

size_t PostedCallCount() {
  Queue& q = Q();
  std::lock_guard lock(q.mutex);
  return q.items.size();
}

void DropPostedCalls() {
  Queue& q = Q();
  std::vector<Posted> dropped;
  {
    std::lock_guard lock(q.mutex);
    dropped.swap(q.items);
  }
}

}  // namespace sdk
