#pragma once
// The canvas update: what changed since the last frame is laid out, then
// rebuilt, once, in the frame's canvas-update phase. Root canvases follow
// the screen first; then the queued layouts run, then the queued graphics.
// Elements queue themselves when they are marked dirty; an idle frame finds
// both queues empty and allocates nothing.
//
// Layout asked for during the layout stage runs in the same update (a
// parent's layout changes its children's); a graphic asked for during the
// graphic stage waits for the next update.
#include <vector>

#include "engine/frame_service.h"
#include "engine/object.h"

namespace engine {

class Behaviour;

// Something the canvas update lays out or rebuilds (graphics; later the
// layout groups).
class CanvasElement {
 public:
  virtual ~CanvasElement() = default;
  virtual void RebuildLayout() {}
  virtual void RebuildGraphic() {}
  // The scale factor of the canvas above changed.
  virtual void OnCanvasScaleChanged() {}
};

class CanvasRebuildQueue final : public FrameService {
 public:
  // The running Player's registry; null without a Player or when it was made
  // without the UI services (UiFrameServices).
  static CanvasRebuildQueue* Current();

  // Queue `element` (a part of `owner`, which the queue holds weakly) for
  // the canvas update. False when nothing was queued (no owner).
  bool QueueLayout(Behaviour* owner, CanvasElement* element);
  bool QueueGraphic(Behaviour* owner, CanvasElement* element);
  size_t layoutQueueSize() const { return layout_.size(); }
  size_t graphicQueueSize() const { return graphics_.size(); }
  bool isRunning() const { return running_; }

  // Root canvases, then layout of every queued element, then their graphics.
  void RunPhase() override;
  // The update again while something is queued (a text that grew its font
  // texture makes the other texts of the font dirty), a few times at most:
  // what is drawn next then shows no stale mesh.
  void RunUntilClean();

 private:
  struct Entry {
    Ref<Behaviour> owner;
    CanvasElement* element;
  };
  void RunBatch(std::vector<Entry>& queue, bool layout);

  std::vector<Entry> layout_;
  std::vector<Entry> graphics_;
  std::vector<Entry> batch_;  // kept for its capacity: the update allocates nothing
  bool running_ = false;
};

}  // namespace engine
