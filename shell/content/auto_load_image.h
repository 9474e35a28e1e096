#pragma once
// Lets an object template name its image: before its first frame the image
// on the same object is filled through WebRequestManager::HolderLoadSprite.
#include <string>

#include "engine/component.h"

namespace shell {

class AutoLoadImage : public engine::Behaviour {
  APPCRADLE_OBJECT(AutoLoadImage, engine::Behaviour)
 public:
  std::string img_name;  // the asset name; "" loads nothing

  void Start() override;
};

// The descriptions of the content components (AutoLoadImage).
void RegisterContent();

}  // namespace shell
