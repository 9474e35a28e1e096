#pragma once
// The per-frame canvas update: layout first, then graphics, once a frame,
// only for what asked. Run() belongs in the frame's canvas-update phase
// (after animation and tweens, before the end of the frame).
//
// An element that changed asks for a rebuild with a plain function (no
// allocation when the same element asks again in a frame):
//   CanvasUpdate::RequestGraphicRebuild(*this, [](Component& c) { static_cast<Image&>(c).Rebuild(); });
// Requests are kept by weak reference: an element destroyed before the
// update is skipped. Layout rebuilds asked for during the layout stage run in
// the same update (a parent's layout changes its children's); graphic
// rebuilds asked for during the graphic stage wait for the next update.
#include <cstddef>

namespace engine {

class Component;

class CanvasUpdate {
 public:
  using Rebuild = void (*)(Component& element);

  // Runs: every root canvas's UpdateLayout, the layout rebuilds, then the
  // graphic rebuilds. An update with nothing to do allocates nothing.
  static void Run();

  // One entry per (element, rebuild) until the update runs it.
  static void RequestLayoutRebuild(Component& element, Rebuild rebuild);
  static void RequestGraphicRebuild(Component& element, Rebuild rebuild);
  static size_t pendingLayoutRebuilds();
  static size_t pendingGraphicRebuilds();
  static bool isRunning();
  // Drops every pending request (tests, shut-down).
  static void Clear();
};

}  // namespace engine
