#pragma once
// The animation phase's service: advances every enabled ClipPlayer on an
// active object once per frame by the scaled frame time. Players enter the
// list when enabled and leave it when disabled or destroyed; one that
// enters while the phase runs advances from the next frame on. An idle
// frame walks the list and allocates nothing. Entries are weak: a player
// destroyed without leaving is dropped by the next walk.
#include <vector>

#include "engine/frame_service.h"
#include "engine/object.h"

namespace engine {

class ClipPlayer;

class ClipPlayerService final : public FrameService {
 public:
  // The running Player's service; null without a Player or when it was made
  // without the UI services (UiFrameServices).
  static ClipPlayerService* Current();

  void Add(ClipPlayer* player);
  void Remove(const ClipPlayer* player);
  size_t size() const { return players_.size(); }

  void RunPhase() override;

 private:
  struct Entry {
    const ClipPlayer* key;  // compared, never read
    Ref<ClipPlayer> player;
  };
  std::vector<Entry> players_;
  bool running_ = false;
  bool removed_ = false;  // entries were cleared during the walk
};

}  // namespace engine
