/*
 * Collects layout and graphic rebuild requests and runs them in the canvas-update phase, layouts
 * first. Repeated requests are not merged: an element queued twice is rebuilt twice.
 */
#include "engine/ui/canvas_update_registry.h"

#include "engine/component.h"
#include "engine/player.h"

namespace engine {

CanvasUpdateRegistry* CanvasUpdateRegistry::Current() {
  Player* player = Player::CurrentOrNull();
  if (!player) return nullptr;
  if (auto* registry = player->FindService<CanvasUpdateRegistry>()) return registry;
  // Added on first use, so a Player without the service gets one here.
  return &player->AddService<CanvasUpdateRegistry>(FramePhase::CanvasUpdate, 0);
}

bool CanvasUpdateRegistry::QueueLayout(Behaviour* owner, CanvasElement* element) {
  if (IsNull(owner) || !element) return false;
  layout_.push_back({Ref<Behaviour>(owner), element});
  return true;
}

bool CanvasUpdateRegistry::QueueGraphic(Behaviour* owner, CanvasElement* element) {
  if (IsNull(owner) || !element) return false;
  graphics_.push_back({Ref<Behaviour>(owner), element});
  return true;
}

void CanvasUpdateRegistry::RunPhase() {
  // A rebuild may destroy its owner or others (scripts listen): each entry
  // is held while it runs and skipped once gone.
  for (auto* queue : {&layout_, &graphics_}) {
    if (queue->empty()) continue;
    // The queue takes over an empty buffer, so requests made by a rebuild do not disturb this
    // loop. A graphic queued by a layout runs in this phase; a layout queued by a layout waits for
    // the next.
    running_.swap(*queue);
    const bool layout = queue == &layout_;
    for (auto& entry : running_) {
      auto owner = entry.owner.Lock();
      if (!owner) continue;
      if (layout) entry.element->RebuildLayout();
      else entry.element->RebuildGraphic();
    }
    running_.clear();
  }
}

}  // namespace engine
