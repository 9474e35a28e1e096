#pragma once
// The device screen in pixels, from the settings' device.screen and
// device.dpi (see engine/device/platform.h).
namespace engine {

// Screen::sleepTimeout values besides a number of seconds.
struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;  // follow the device's own setting
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();  // 0 when the settings do not say
  // Rotation or a resized test screen; ignored unless both are positive.
  static void SetResolution(int width, int height);
  // Headless: only kept, so the shell's choice can be read back.
  static int sleepTimeout();
  static void SetSleepTimeout(int value);
};

}  // namespace engine
