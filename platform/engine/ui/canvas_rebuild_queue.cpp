#include "engine/ui/canvas_rebuild_queue.h"

#include "engine/component.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {
// Layout rebuilds may ask for more (children after their parent); a cycle
// must not hang the frame, so what is left after this many passes waits.
constexpr int kLayoutPasses = 8;
constexpr int kCleanRounds = 4;
}  // namespace

CanvasRebuildQueue* CanvasRebuildQueue::Current() {
  Player* player = Player::CurrentOrNull();
  return player ? player->FindService<CanvasRebuildQueue>() : nullptr;
}

bool CanvasRebuildQueue::QueueLayout(Behaviour* owner, CanvasElement* element) {
  if (IsNull(owner) || !element) return false;
  layout_.push_back({Ref<Behaviour>(owner), element});
  return true;
}

bool CanvasRebuildQueue::QueueGraphic(Behaviour* owner, CanvasElement* element) {
  if (IsNull(owner) || !element) return false;
  graphics_.push_back({Ref<Behaviour>(owner), element});
  return true;
}

// Swaps the queue out (no allocation: the buffers trade places), so what the
// rebuilds ask for lands in the emptied queue. A rebuild may destroy its
// owner or others (scripts listen): each entry is held while it runs and
// skipped once gone.
void CanvasRebuildQueue::RunBatch(std::vector<Entry>& queue, bool layout) {
  batch_.clear();
  batch_.swap(queue);
  for (auto& entry : batch_) {
    auto owner = entry.owner.Lock();
    if (!owner) continue;
    if (layout) entry.element->RebuildLayout();
    else entry.element->RebuildGraphic();
  }
  batch_.clear();
}

void CanvasRebuildQueue::RunUntilClean() {
  if (running_) return;
  RunPhase();
  for (int round = 1; round < kCleanRounds && (!layout_.empty() || !graphics_.empty()); ++round) RunPhase();
}

void CanvasRebuildQueue::RunPhase() {
  if (running_) return;  // a rebuild that runs the update again
  running_ = true;
  Canvas::UpdateAllLayouts();
  for (int pass = 0; pass < kLayoutPasses && !layout_.empty(); ++pass) RunBatch(layout_, true);
  if (!graphics_.empty()) RunBatch(graphics_, false);
  running_ = false;
}

}  // namespace engine
