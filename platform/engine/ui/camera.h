#pragma once
// An orthographic camera: what part of the world the screen (or a render
// texture) shows. It looks along its object's forward axis (local +z) with
// its up axis (local +y) up; the scale of its object does not count.
//
// Screen points are pixels from the bottom-left corner of the target;
// `z` is the distance in front of the camera along its forward axis.
// The view is 2 * orthographicSize world units high and as wide as the
// target's aspect makes it, centred on the camera.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class RenderTexture;
class SceneObject;

class Camera : public Behaviour {
  APPCRADLE_OBJECT(Camera, Behaviour)

 public:
  float orthographicSize = 5;
  // Cameras render in increasing depth: a higher one draws over a lower one.
  float depth = 0;
  // Bit n set: objects on layer n are seen. All layers by default.
  int cullingMask = -1;
  // The part of the target drawn into, normalized (0..1 of its size).
  Rect rect{0, 0, 1, 1};
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  // Null: the screen.
  RenderTexture* targetTexture() const;
  // Also tells the texture that this camera renders into it.
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture);

  // The target's size (render texture, or the device screen) in pixels.
  Vector2 targetSize() const;
  // `rect` in target pixels.
  Rect pixelRect() const;
  int pixelWidth() const;
  int pixelHeight() const;
  float aspect() const;  // width / height; 1 for an empty target

  bool SeesLayer(int layer) const;
  bool Sees(const SceneObject& object) const { return SeesLayer(LayerOf(object)); }

  Vector3 forward() const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // Viewport points are 0..1 across the camera's pixel rectangle.
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;

  // Enabled cameras on active objects, in render order (depth, then the
  // order they were enabled in).
  static std::vector<Camera*> allCameras();
  // The first of allCameras() tagged "MainCamera", or null.
  static Camera* main();

  void OnEnable() override;
  void OnDisable() override;

 private:
  static int LayerOf(const SceneObject& object);
  // The world size of one unit of screen along x and y.
  Vector2 WorldPerPixel() const;
  std::shared_ptr<RenderTexture> target_;
  uint64_t enableOrder_ = 0;
};

}  // namespace engine
