#include "engine/ui/canvas_update.h"

#include <vector>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/ui/canvas.h"

namespace engine {
namespace {

struct Request {
  Ref<Component> element;
  CanvasUpdate::Rebuild rebuild;
};

struct Queues {
  std::vector<Request> layout, graphic;
  std::vector<Request> running;  // the batch being run; keeps its capacity between frames
  bool running_ = false;
};

Queues& Q() {
  static Queues* q = new Queues();  // requests may come during static shut-down
  return *q;
}

void Add(std::vector<Request>& queue, Component& element, CanvasUpdate::Rebuild rebuild) {
  if (!rebuild || element.IsDestroyed()) return;
  for (const Request& r : queue)
    if (r.rebuild == rebuild && r.element == &element) return;
  queue.push_back({Ref<Component>(&element), rebuild});
}

// Swaps the queue out (no allocation: the buffers trade places), so what the
// rebuilds ask for lands in the emptied queue.
void RunBatch(std::vector<Request>& queue) {
  auto& running = Q().running;
  running.clear();
  running.swap(queue);
  for (Request& r : running)
    // The element may have gone in an earlier rebuild of the batch.
    if (Component* element = r.element.Get()) r.rebuild(*element);
  running.clear();
}

// Layout rebuilds may ask for more (children after their parent); a cycle
// must not hang the frame, so what is left after this many passes waits.
constexpr int kLayoutPasses = 8;

}  // namespace

void CanvasUpdate::Run() {
  Queues& q = Q();
  if (q.running_) return;  // a rebuild that runs the update again
  q.running_ = true;
  Canvas::UpdateAllLayouts();
  for (int pass = 0; pass < kLayoutPasses && !q.layout.empty(); ++pass) RunBatch(q.layout);
  // One batch: graphic rebuilds asked for while it runs wait for the next update.
  RunBatch(q.graphic);
  q.running_ = false;
}

void CanvasUpdate::RequestLayoutRebuild(Component& element, Rebuild rebuild) { Add(Q().layout, element, rebuild); }
void CanvasUpdate::RequestGraphicRebuild(Component& element, Rebuild rebuild) { Add(Q().graphic, element, rebuild); }
size_t CanvasUpdate::pendingLayoutRebuilds() { return Q().layout.size(); }
size_t CanvasUpdate::pendingGraphicRebuilds() { return Q().graphic.size(); }
bool CanvasUpdate::isRunning() { return Q().running_; }

void CanvasUpdate::Clear() {
  Q().layout.clear();
  Q().graphic.clear();
}

}  // namespace engine
