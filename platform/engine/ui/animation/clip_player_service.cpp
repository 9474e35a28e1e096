#include "engine/ui/animation/clip_player_service.h"

#include <algorithm>

#include "engine/player.h"
#include "engine/time.h"
#include "engine/ui/animation/clip_player.h"

namespace engine {

ClipPlayerService* ClipPlayerService::Current() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<ClipPlayerService>() : nullptr;
}

void ClipPlayerService::Add(ClipPlayer* player) {
  if (IsNull(player)) return;
  // A matching key alone does not prove a duplicate: a new player may sit at the address of a
  // destroyed one, whose dead entry must not keep it out.
  for (auto& e : players_)
    if (e.key == player && e.player) return;
  players_.push_back({player, Ref<ClipPlayer>(player)});
}

void ClipPlayerService::Remove(const ClipPlayer* player) {
  for (auto& e : players_)
    if (e.key == player) {
      e.key = nullptr;
      e.player.Reset();
      removed_ = true;
    }
  if (!running_) {
    std::erase_if(players_, [](const Entry& e) { return e.key == nullptr; });
    removed_ = false;
  }
}

// By index up to the size at the start: players added meanwhile wait for
// the next frame. Each is held while it advances, since an event it fires
// may destroy it.
void ClipPlayerService::RunPhase() {
  // A nested call would advance players twice in one frame and clear running_ under the outer
  // walk.
  if (running_) return;
  running_ = true;
  const float dt = Time::deltaTime();
  const size_t count = players_.size();
  for (size_t i = 0; i < count; ++i) {
    auto player = players_[i].player.Lock();
    if (!player) {
      removed_ = true;
      players_[i].key = nullptr;
      continue;
    }
    if (player->isActiveAndEnabled()) player->Advance(dt);
  }
  running_ = false;
  if (removed_) {
    std::erase_if(players_, [](const Entry& e) { return e.key == nullptr || !e.player; });
    removed_ = false;
  }
}

}  // namespace engine
