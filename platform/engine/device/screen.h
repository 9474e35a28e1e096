#pragma once
// The device screen in pixels, from the settings' device.screen and
// device.dpi (see engine/device/platform.h).
namespace engine {

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // 0 when the settings do not say
  // Rotation or a resized test screen; ignored unless both are positive.
  static void SetResolution(int width, int height);
};

}  // namespace engine
