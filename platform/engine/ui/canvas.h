#pragma once
// The root of a drawn UI tree. A root canvas (no canvas above it) sizes and
// places its own UiRect so that the tree covers the screen:
//   Overlay  drawn over everything, in screen pixels: the rect's
//                       corners are the screen's corners at z = 0.
//   OnCamera   the same rectangle, placed `planeDistance` in front
//                       of `worldCamera` and scaled to fill its view (no
//                       camera: like an overlay).
//   InWorld          an object of the world: the rect is left alone.
// The rect is screen size / scale factor canvas units across; its local
// scale is the factor (times world units per pixel with a camera). A root
// canvas belongs at the top of the tree: a parent's scale is not undone.
//
// Scale factor: FixedPixels uses `scaleFactor` as it is;
// ScaleWithScreen compares the screen with `referenceResolution` and
// blends the width and height ratios by `heightWeight` (0: width,
// 1: height) in log space, so 0.5 gives the geometric mean.
#include <cstdint>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Camera;
class UiRect;

class Canvas : public Behaviour {
  APPCRADLE_OBJECT(Canvas, Behaviour)

 public:
  enum class RenderMode { Overlay, OnCamera, InWorld };
  enum class ScaleMode { FixedPixels, ScaleWithScreen };

  RenderMode renderMode = RenderMode::Overlay;
  Ref<Camera> worldCamera;
  float planeDistance = 100;
  // Higher draws over lower among canvases of the same kind (see DrawOrder).
  int sortingOrder = 0;
  // Graphics below snap their points to whole screen pixels (not for world
  // canvases).
  bool pixelPerfect = false;

  ScaleMode scaleMode = ScaleMode::FixedPixels;
  Vector2 referenceResolution{800, 600};
  float heightWeight = 0;

  // The factor in use (ScaleWithScreen: computed from the screen).
  float scaleFactor() const;
  // The FixedPixels factor; values <= 0 or NaN are ignored.
  float constantScaleFactor() const { return constantScaleFactor_; }
  void SetScaleFactor(float value);

  bool isRootCanvas() const;
  // The top-most canvas at or above this one.
  Canvas* rootCanvas() const;
  // The camera screen points are read with: null for an overlay.
  Camera* eventCamera() const;
  // The pixels the canvas covers: the camera's pixel rectangle in camera
  // mode, the device screen otherwise.
  Rect pixelRect() const;

  // Places and sizes the root canvas's rect for the current screen; does
  // nothing for a nested or world-space canvas, and changes nothing that
  // already has its value. Run by the canvas update each frame and on enable.
  void UpdateLayout();

  // Enabled canvases on active objects, in the order they were enabled.
  static std::vector<Canvas*> allCanvases();
  // Root canvases back to front: camera and world canvases by their
  // camera's depth, then the overlays; within each, by sortingOrder, then
  // enable order. Hit testing walks it from the end.
  static std::vector<Canvas*> RootCanvasesInDrawOrder();
  // The same into `out` (cleared first), which keeps its storage.
  static void RootCanvasesInDrawOrder(std::vector<Canvas*>& out);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class CanvasRebuildQueue;
  static void UpdateAllLayouts();
  float constantScaleFactor_ = 1;
  float textScale_ = 1;  // the factor the texts below were last told of
  uint64_t enableOrder_ = 0;
};

}  // namespace engine
