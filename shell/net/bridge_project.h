#pragma once
// The client identifier and device text sent with every request, and the
// Android calls the shell makes.
#include <string>

namespace shell {

class BridgeProject {
 public:
  // Puts the text on the Android clipboard through the application's helper class.
  static void Copy(const std::string& text);
  static std::string GetAndroidID();
};

}  // namespace shell
