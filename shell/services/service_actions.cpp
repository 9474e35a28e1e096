#include "shell/services/service_actions.h"

#include <exception>
#include <utility>

#include "engine/log.h"
#include "framework/facade.h"
#include "shell/boot/names.h"
#include "shell/net/web_request/web_request_manager.h"

namespace shell {
namespace {

ServiceActionSender& Sender() {
  static ServiceActionSender sender;
  return sender;
}

}  // namespace

bool SendServiceAction(const std::string& actionId, const std::string& parameterStr) {
  auto* manager = framework::Facade::Instance().GetManager<WebRequestManager>(ManagerName::Webrequest);
  if (!manager) return false;
  // The services send from the frame loop (a sign-in answer) as well as from
  // scripts: a request that cannot be built is reported here, not thrown
  // into the loop.
  try {
    if (const ServiceActionSender& sender = Sender()) sender(*manager, actionId, parameterStr);
    else manager->SendMessage(std::string(actionId), std::string(parameterStr));
  } catch (const std::exception& e) {
    engine::Log::Error(actionId + " was not sent: " + e.what());
    return false;
  }
  return true;
}

void SetServiceActionSender(ServiceActionSender sender) { Sender() = std::move(sender); }

}  // namespace shell
