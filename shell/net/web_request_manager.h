#pragma once
// The signed API client: requests in flight, responses handed to the scripts
// in a fixed order, re-sends.
#include "framework/manager_base.h"

namespace shell {

class WebRequestManager : public framework::Manager {
  APPCRADLE_OBJECT(WebRequestManager, framework::Manager)
 public:
  void OnInit() {}
  void Unload() {}
};

// Hands one queued web response to the scripts.
class WebCommand : public framework::ControllerCommand {
 public:
  void Execute(const framework::Message& message) override { (void)message; }
};

}  // namespace shell
