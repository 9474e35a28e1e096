#include "shell/content/auto_load_image.h"

#include <exception>

#include "engine/log.h"
#include "engine/ui/graphics/image.h"
#include "framework/managers.h"
#include "shell/net/web_request/web_request_manager.h"

namespace shell {

void AutoLoadImage::Start() {
  auto* image = GetComponent<engine::Image>();
  if (img_name.empty() || !image) return;
  // Null both when no manager is registered and when the registered one is of another type, so one
  // test covers both.
  auto* manager = dynamic_cast<WebRequestManager*>(framework::Managers::GetWebReqManager());
  if (!manager) {
    engine::Log::Error("AutoLoadImage: no WebRequestManager to load " + img_name);
    return;
  }
  try {
    manager->HolderLoadSprite(image, img_name);
  } catch (const std::exception& e) {
    // A template naming an unsafe path: said once, the image left as it is.
    engine::Log::Error(std::string("AutoLoadImage: ") + e.what());
  }
}

}  // namespace shell
