#pragma once
// The device as the engine reports it, from the settings' "device" section
// (see engine/device/platform.h for the keys).
#include <string>

namespace engine {

enum class DeviceKind { Unknown, Phone, Console, Desktop };

class DeviceInfo {
 public:
  static std::string deviceModel();             // device.model
  static std::string deviceName();              // device.name
  static std::string operatingSystem();         // device.os
  static std::string deviceUniqueIdentifier();  // device.unique_id
  static DeviceKind deviceKind() { return DeviceKind::Phone; }
};

}  // namespace engine
