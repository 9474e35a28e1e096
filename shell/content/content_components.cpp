// The one description of AutoLoadImage: the image name its template gives.
#include "engine/templates/component_registry.h"
#include "shell/content/auto_load_image.h"

namespace shell {

void RegisterContent() {
  engine::RegisterComponent<AutoLoadImage, engine::Behaviour>().Field("img_name", &AutoLoadImage::img_name);
}

}  // namespace shell
