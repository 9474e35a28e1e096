#pragma once
// Greys a whole UI subtree and back: setGrey(true) gives the images, texts
// and raw images of the object and its active descendants the built-in
// grey material "Material/uigrey", setGrey(false) takes any material of
// theirs away (their default draws again). One graphic per object, the
// first of image, text, raw image; inactive descendants are left as they
// are.
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Material;
class Transform;
}  // namespace engine

namespace shell {

class VHGreyImageAndText : public engine::Behaviour {
  APPCRADLE_OBJECT(VHGreyImageAndText, engine::Behaviour)

 public:
  static constexpr const char* kGreyMaterialPath = "Material/uigrey";

  // The grey material is loaded at every call. Without it setGrey(true)
  // changes nothing and logs an error (the subtree keeps its materials).
  void setGrey(bool isGrey);

  // What the last call found: the transforms, the grey material (null
  // when it was not there).
  const std::vector<engine::Ref<engine::Transform>>& allChild() const { return allChild_; }
  const std::shared_ptr<engine::Material>& grey() const { return grey_; }

 private:
  std::vector<engine::Ref<engine::Transform>> allChild_;
  std::shared_ptr<engine::Material> grey_;
};

}  // namespace shell
