#pragma once
// What a gift-crate popup's scripts fill: the texts of its backgrounds and
// lines, its picture and its caption.
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/object.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace shell {

class GiftCratePopupUI : public engine::Behaviour {
  APPCRADLE_OBJECT(GiftCratePopupUI, engine::Behaviour)

 public:
  std::vector<std::string> bg;
  std::vector<std::string> txt;
  engine::Ref<engine::Image> img;
  engine::Ref<engine::Text> text;

  int GetBgSize() const { return static_cast<int>(bg.size()); }
  int GetTxtSize() const { return static_cast<int>(txt.size()); }
};

}  // namespace shell
