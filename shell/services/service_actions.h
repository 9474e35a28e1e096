#pragma once
// The API actions the platform services send on their own ("got_device_token",
// "logged_into_game_kit") go through the registered WebRequestManager, so
// their responses reach the scripts like any other.
#include <functional>
#include <string>

namespace shell {

class WebRequestManager;

// Sends `actionId` with a ready-made parameter text through the manager
// registered as "WebRequestManager". False, with nothing sent, when none is
// registered or when the request cannot be built (one error line).
bool SendServiceAction(const std::string& actionId, const std::string& parameterStr);

// The last step, replaceable by tests; an empty function restores the
// manager's own SendMessage(actionId, parameterStr).
using ServiceActionSender =
    std::function<void(WebRequestManager& manager, const std::string& actionId, const std::string& parameterStr)>;
void SetServiceActionSender(ServiceActionSender sender);

}  // namespace shell
